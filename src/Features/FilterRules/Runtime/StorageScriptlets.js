// Scriptlets that write the page's cookies and web storage. The plain ones keep to a small vocabulary of values.

/* global natives, attempt, makeNeedle, splitAt */
/* exported readCookies, storageScriptlets */

const storageVocabulary = [
    "", "undefined", "false", "true", "null", "yes", "no", "on", "off",
    "accept", "accepted", "reject", "rejected", "$remove$",
];

const cookieVocabulary = [
    "", "true", "false", "yes", "no", "y", "n", "ok", "on", "off", "accept", "accepted", "reject", "rejected",
    "allow", "deny", "necessary", "required", "hide", "hidden", "essential", "nonessential", "checked", "unchecked",
    "forbidden", "forever",
];

const secondsPerUnit = { second: 1, minute: 60, hour: 3600, day: 86400, week: 604800, month: 2592000, year: 31536000 };

function expandStorageValue(value = "") {
    switch (value) {
    case "$now$": return String(Date.now());
    case "$currentDate$": return new Date().toString();
    case "$currentISODate$": return new Date().toISOString();
    default: return value;
    }
}

// A lifetime such as "3600" or "2 weeks" in seconds; null for a session cookie.
function parseExpirySeconds(text = "") {
    const compact = text.replace(/\s/g, "").toLowerCase();
    const lifetime = /^(\d+)(?:(second|minute|hour|day|week|month|year)s?)?$/.exec(compact);
    return lifetime && Number(lifetime[1]) * secondsPerUnit[lifetime[2] || "second"];
}

// The page's cookies as [name, value] pairs.
function readCookies() {
    return splitAt(";", attempt(() => document.cookie, "")).map(cookie => {
        const [name, ...value] = cookie.split("=");
        return [name.trim(), value.join("=")];
    });
}

function writeCookie(name, value, { lifetime, path = "", domain = "" }) {
    if (!name) return;
    const seconds = parseExpirySeconds(lifetime);
    const parts = [`${encodeURIComponent(name)}=${encodeURIComponent(value)}`];
    if (seconds !== null) parts.push(`expires=${new Date(Date.now() + seconds * 1000).toUTCString()}`);
    if (path !== "none") parts.push(`path=${path.startsWith("/") ? path : "/"}`);
    if (/^[A-Za-z0-9.-]+$/.test(domain)) parts.push(`domain=${domain}`);
    attempt(() => (document.cookie = parts.join("; ")));
}

function setCookie(name, value = "", path = "") {
    if (cookieVocabulary.includes(value.toLowerCase()) || /^\d{1,5}$/.test(value)) writeCookie(name, value, { path });
}

function setCookieAndReload(name, value, lifetime, path) {
    const exists = () => readCookies().some(([found]) => found === name || found === encodeURIComponent(name));
    if (!name || exists()) return;
    writeCookie(name, expandStorageValue(value), { lifetime, path });
    if (exists()) location.reload(); // A refused cookie would otherwise reload the page for ever.
}

function removeCookies(namePattern) {
    const matches = makeNeedle(namePattern);
    const host = location.hostname;
    const scopes = ["", `; domain=${host}`, `; domain=.${host.split(".").slice(-2).join(".")}`];
    const expire = () => {
        for (const [name] of readCookies().filter(([candidate]) => matches(candidate))) {
            for (const scope of scopes) {
                document.cookie = `${encodeURIComponent(name)}=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/${scope}`;
            }
        }
    };
    expire();
    natives.addEventListener.call(window, "beforeunload", expire);
}

// `area` is a name because merely reading `localStorage` throws where storage is off.
function writeStorageItem(area, key, value) {
    if (key) attempt(() => (value === "$remove$" ? window[area].removeItem(key) : window[area].setItem(key, value)));
}

function setStorageItem(area, key, value = "") {
    if (value === "emptyArr") writeStorageItem(area, key, "[]");
    else if (value === "emptyObj") writeStorageItem(area, key, "{}");
    else if (storageVocabulary.includes(value) || /^\d+$/.test(value)) writeStorageItem(area, key, value);
}

const storageScriptlets = {
    "remove-cookie": removeCookies,
    "set-cookie": setCookie,
    "trusted-set-cookie": (name, value, lifetime, path, domain) =>
        writeCookie(name, expandStorageValue(value), { lifetime, path, domain }),
    "trusted-set-cookie-reload": setCookieAndReload,
    "set-local-storage-item": (key, value) => setStorageItem("localStorage", key, value),
    "set-session-storage-item": (key, value) => setStorageItem("sessionStorage", key, value),
    "trusted-set-local-storage-item": (key, value) => writeStorageItem("localStorage", key, expandStorageValue(value)),
    "trusted-set-session-storage-item": (key, value) =>
        writeStorageItem("sessionStorage", key, expandStorageValue(value)),
};
