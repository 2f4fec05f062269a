/* exported agentHasOwnText */

/**
 * Whether the words of `query` stand in the text of the document, or of a frame that it may read, which is one of
 * its own origin: the engine's find searches every frame, also those of other sites, whose text the task never reads.
 */
function agentHasOwnText(query) {
    const words = query.trim().split(/\s+/).map((word) => word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
    const pattern = new RegExp(words.join("\\s+"), "iu");
    const texts = [document.body ? document.body.innerText : ""];
    for (const frame of document.querySelectorAll("iframe, frame")) {
        try {
            if (frame.contentDocument && frame.contentDocument.body) texts.push(frame.contentDocument.body.innerText);
        } catch {
            // Another origin's frame.
        }
    }
    return texts.some((text) => pattern.test(text));
}
