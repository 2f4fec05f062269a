// Collapses the boxes that the best-known advertising networks leave behind when their requests are blocked.
(() => {
    "use strict";

    const id = "hwkx-ad-hide";
    const selectors = [
        "ins.adsbygoogle",
        "ins.adsbygoogle-noablate",
        'iframe[src*="doubleclick"]',
        'iframe[src*="googlesyndication"]',
        'iframe[id^="google_ads_iframe"]',
        'iframe[src*="adnxs.com"]',
        'iframe[src*="amazon-adsystem.com"]',
        'iframe[src*="taboola.com"]',
        'iframe[src*="outbrain.com"]',
        'div[id^="google_ads_"]',
        'div[id^="taboola-"]',
        'div[id^="outbrain_widget"]',
        "div[data-ad-slot]",
        "div[data-google-query-id]",
    ];
    const declarations = "display:none!important;height:0!important;min-height:0!important;max-height:0!important;"
        + "overflow:hidden!important;visibility:hidden!important;";

    function inject() {
        if (!document.documentElement || document.getElementById(id)) return;
        const style = document.createElement("style");
        style.id = id;
        style.textContent = `${selectors.join(",")}{${declarations}}`;
        document.documentElement.appendChild(style);
    }

    inject();
    document.addEventListener("DOMContentLoaded", inject);
})();
