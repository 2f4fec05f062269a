// Other sites learn which site a request came from, but not which page.
(() => {
    "use strict";

    try {
        const meta = document.createElement("meta");
        meta.name = "referrer";
        meta.content = "strict-origin-when-cross-origin";
        (document.head ?? document.documentElement).appendChild(meta);
    } catch {
        // A document without elements makes no requests.
    }
})();
