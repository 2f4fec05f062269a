// Keeps the browser informed of the scroll position, so that a tab can be saved or put to sleep without asking.
(() => {
    "use strict";
    const interval = 200;
    let timer = null;

    function report() {
        timer = null;
        window.hwkxPost("hwkxScroll", window.scrollY);
    }

    function reportSoon() {
        if (timer === null) timer = setTimeout(report, interval);
    }

    window.addEventListener("scroll", reportSoon, { passive: true });
    window.addEventListener("pageshow", (event) => event.persisted && reportSoon());
})();
