// Tells the page's scripts that the user opts out of tracking and of the sale of their data.
(() => {
    "use strict";

    Reflect.defineProperty(navigator, "globalPrivacyControl", { configurable: true, get: () => true });
    Reflect.defineProperty(navigator, "doNotTrack", { configurable: true, get: () => "1" });
})();
