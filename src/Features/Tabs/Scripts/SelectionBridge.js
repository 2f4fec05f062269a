// Keeps the browser informed of the selected text, and lets it ask again through `hwkxSelectedText()`.
// Nothing is revealed on a payment page or when the selection touches something the user can type into.
(isPaymentPage) => {
    "use strict";
    const fields = 'input, textarea, select, [contenteditable]:not([contenteditable="false"]), ' +
        '[role="textbox"], [role="combobox"]';
    const longestText = 20000;
    const settleTime = 150;

    function touchesField(selection) {
        if (document.activeElement?.matches(fields)) return true;
        return [...document.querySelectorAll(fields)].some((field) => selection.containsNode(field, true));
    }

    window.hwkxSelectedText = () => {
        const selection = window.getSelection();
        if (!selection || selection.isCollapsed || touchesField(selection) || isPaymentPage()) return "";
        return selection.toString().slice(0, longestText).toWellFormed();
    };

    let reported = "";
    let timer;

    function report() {
        const text = window.hwkxSelectedText();
        if (text === reported) return;
        reported = text;
        window.hwkxPost("hwkxSelection", { text });
    }

    document.addEventListener("selectionchange", () => {
        clearTimeout(timer);
        timer = setTimeout(report, settleTime);
    });
}
