// Declarations for scripts that read a page's text but must never read what the user typed.
/* exported editableNodes, nonEditableText */

const editableNodes =
    'input, textarea, select, option, [contenteditable]:not([contenteditable="false"]), ' +
    '[role="textbox"], [role="combobox"]';

function nonEditableText(element) {
    if (!element || element.closest(editableNodes)) return "";

    const skipped = `${editableNodes}, script, style, template, noscript`;
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const pieces = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.parentElement?.closest(skipped)) pieces.push(node.nodeValue);
    }
    return pieces.join(" ").replace(/\s+/g, " ").trim();
}
