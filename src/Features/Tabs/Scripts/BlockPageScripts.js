// Switches the page's own scripts off, and leaves the browser's running.
//
// The engine's switch for this belongs to the view and does not reach a page that is already on its way into another
// web process. A content security policy belongs to the document, so it holds for exactly the pages that get it.
(() => {
    "use strict";
    const create = (name) => document.createElementNS("http://www.w3.org/1999/xhtml", name);

    // A policy counts only inside the head, which the parser has not made yet. It stays in force once it is removed.
    const policy = create("meta");
    policy.httpEquiv = "Content-Security-Policy";
    policy.content = "script-src 'none'";
    const head = create("head");
    head.append(policy);
    document.documentElement.prepend(head);
    head.remove();

    // The parser still believes in scripts, so it has kept the page's fallbacks as plain text.
    document.addEventListener("DOMContentLoaded", () => {
        for (const fallback of document.querySelectorAll("body noscript")) fallback.outerHTML = fallback.textContent;
    });
})();
