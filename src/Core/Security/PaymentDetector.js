// Answers whether this document is one where the user pays. Once it is, it stays one.
// The rules on addresses are handed in, because the browser applies the same ones to pages it has not loaded.
/* global nonEditableText */
(function isPaymentDocument(addressRules) {
    "use strict";
    const { routePattern, routeParameters, checkoutHosts } = addressRules;

    if (window.__veltrosePaymentDocument === true) return true;

    const route = new RegExp(routePattern, "i");
    const anyOf = (...patterns) => new RegExp(patterns.map((pattern) => pattern.source).join("|"), "i");
    const cardDescriptor = anyOf(
        /card\s*(?:number|no\b|holder|expiry|expiration|verification|security)/,
        /credit\s*card|debit\s*card|security\s*code/,
        /\b(?:cvv2?|cvc2?|csc|iban)\b/,
        /routing\s*number|account\s*number/,
    );
    const processorFrame = anyOf(
        /stripe\.com|paypal\.com|braintreegateway\.com|adyen\.com|klarna\.com/,
        /squareup\.com|squarecdn\.com|worldpay\.com|shopifycs\.com/,
        /payment|checkout|secure.?card|hosted.?field/,
    );
    const cardAutocomplete = /(?:^|\s)(?:cc-[\w-]+|transaction-(?:amount|currency))(?:\s|$)/i;
    const fields = 'input, textarea, select, [autocomplete], [contenteditable], [role="textbox"], [role="combobox"]';

    const attributes = (element, ...names) => names.map((name) => element.getAttribute(name) ?? "");

    function isCardField(element) {
        if (cardAutocomplete.test(element.getAttribute("autocomplete") ?? "")) return true;
        const labels = Array.from(element.labels ?? [], (label) => nonEditableText(label));
        const descriptor = [...attributes(element, "id", "name", "placeholder", "aria-label"), ...labels].join(" ");
        return cardDescriptor.test(descriptor.replace(/[_-]/g, " "));
    }

    function isHostedField(frame) {
        const descriptor = attributes(frame, "name", "title", "allow", "src").join(" ");
        return processorFrame.test(descriptor) || cardDescriptor.test(descriptor);
    }

    function hasPaymentAddress() {
        const query = new URLSearchParams(location.search);
        return (
            checkoutHosts.includes(location.hostname.replace(/\.$/, "")) ||
            route.test(location.pathname + location.hash) ||
            routeParameters.some((name) => query.getAll(name).some((value) => route.test(value)))
        );
    }

    // Catches card fields that appear later or live in a shadow tree, which the scan below cannot see.
    function noteFieldInUse(event) {
        if (window.__veltrosePaymentDocument === true) return;
        if (event.composedPath().some((node) => node instanceof Element && node.matches(fields) && isCardField(node))) {
            window.__veltrosePaymentDocument = true;
        }
    }

    if (window.__veltrosePaymentListener !== true) {
        window.__veltrosePaymentListener = true;
        document.addEventListener("focusin", noteFieldInUse, true);
        document.addEventListener("input", noteFieldInUse, true);
    }

    const isPayment =
        hasPaymentAddress() ||
        Array.from(document.querySelectorAll(fields)).some(isCardField) ||
        Array.from(document.querySelectorAll("iframe, frame")).some(isHostedField);
    if (isPayment) window.__veltrosePaymentDocument = true;
    return isPayment;
})
