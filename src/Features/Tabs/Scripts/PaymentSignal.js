// Tells the browser, once, that this frame asks for payment details. Card fields that appear late are noticed when
// the user reaches them.
(isPaymentPage) => {
    "use strict";
    const events = ["focusin", "input"];

    function check() {
        if (!isPaymentPage()) return;
        for (const name of events) document.removeEventListener(name, check, true);
        window.hwkxPost("hwkxPayment", true);
    }

    for (const name of events) document.addEventListener(name, check, true);
    // A page that returns from the back-forward cache runs no script again, but the browser has forgotten it.
    window.addEventListener("pageshow", (event) => event.persisted && check());
    check();
}
