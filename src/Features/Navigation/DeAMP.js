// Leaves an AMP page for the publisher's own page when only the markup reveals where that is.
(() => {
    "use strict";

    const departureKey = "hwkxDeAmpFrom";

    function publisherAddress() {
        const root = document.documentElement;
        if (!root.hasAttribute("amp") && !root.hasAttribute("\u26A1")) return null;

        const href = document.querySelector('link[rel="canonical"]')?.getAttribute("href");
        if (!href) return null;

        const canonical = new URL(href, location.href);
        if (canonical.protocol !== "https:" && canonical.protocol !== "http:") return null;
        if (canonical.hostname === location.hostname && canonical.pathname === location.pathname) return null;
        return canonical.href;
    }

    // Two pages that name each other, or a publisher that redirects back here, would otherwise bounce for ever.
    function mayLeaveFor(address) {
        try {
            const lastDeparture = sessionStorage.getItem(departureKey);
            if (lastDeparture === address || lastDeparture === location.href) return false;
            sessionStorage.setItem(departureKey, location.href);
        } catch {
            // A page without storage is still taken to its publisher.
        }
        return true;
    }

    try {
        const address = publisherAddress();
        if (!address || !mayLeaveFor(address)) return;
        const body = { type: "deamp", from: location.href, to: address };
        window.webkit?.messageHandlers?.hwkxPrivacy?.postMessage({ sender: window.hwkxPageToken ?? null, body });
        location.replace(address);
    } catch {
        // The AMP page stays.
    }
})();
