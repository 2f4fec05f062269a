/* global editableNodes, nonEditableText, agentRefStore, agentIsVisible, agentLabel, agentIsSensitive, agentSubmits */
/* exported agentObserve */

/** Numbers the visible controls of the page, keeps them for the element scripts, and describes the page as JSON. */
function agentObserve() {
    const limit = 60;
    const candidates =
        'a[href], button, input, textarea, select, summary, [role="button"], [role="link"], [role="tab"], ' +
        '[role="menuitem"], [role="checkbox"], [role="textbox"], [contenteditable="true"], [onclick]';
    const listed = [];
    const records = [];
    for (const element of document.querySelectorAll(candidates)) {
        if (listed.length >= limit) break;
        if (listed.includes(element) || !agentIsVisible(element)) continue;
        if (element.closest('[aria-hidden="true"]')) continue;

        const tag = element.tagName.toLowerCase();
        const type = (element.getAttribute("type") || "").toLowerCase();
        let role = element.getAttribute("role");
        if (role === null) {
            if (tag === "a") role = "link";
            else if (tag === "button" || type === "submit" || type === "button") role = "button";
            else if (tag === "input" || tag === "textarea" || element.isContentEditable) role = "textbox";
            else if (tag === "select") role = "select";
            else role = "control";
        }
        const name = agentLabel(element);
        const own = nonEditableText(element).slice(0, 80);
        const record = { ref: listed.length + 1, role, text: own || name.slice(0, 80) };
        if (name && name !== own) record.label = name.slice(0, 80);
        if (tag === "input" || tag === "textarea" || tag === "select") {
            record.field = type || tag;
            if (agentIsSensitive(element)) record.sensitive = true;
        }
        if (tag === "a") {
            const href = typeof element.href === "string" ? element.href : "";
            if (href && !href.toLowerCase().startsWith("javascript:")) record.href = href.slice(0, 160);
        }
        if (agentSubmits(element)) record.submits = true;
        listed.push(element);
        records.push(record);
    }
    window[agentRefStore] = listed;

    const skipped = `${editableNodes}, form`;
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    let visibleText = "";
    for (let node = walker.nextNode(); node && visibleText.length < 2500; node = walker.nextNode()) {
        const parent = node.parentElement;
        if (!parent || parent.closest(skipped)) continue;
        if (["script", "style", "noscript", "svg", "template"].includes(parent.tagName.toLowerCase())) continue;
        const text = node.nodeValue.replace(/\s+/g, " ").trim();
        if (text.length < 2 || !agentIsVisible(parent)) continue;
        visibleText += text + "\n";
    }

    const root = document.documentElement;
    return JSON.stringify({
        url: location.href,
        title: document.title,
        scrollY: Math.round(window.scrollY),
        viewportHeight: window.innerHeight,
        pageHeight: Math.round(Math.max(root ? root.scrollHeight : 0, document.body.scrollHeight)),
        elements: records,
        visibleText: visibleText.trim(),
    });
}
