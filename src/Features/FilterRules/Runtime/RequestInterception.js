// Recognising the page's requests, and rewriting the bodies of their responses.

/* global natives, isObject, attempt, wrap, makeNeedle, splitAtSpaces */
/* exported requestCondition, fetchDetails, xhrDetails, overrideProperties, interceptFetch, interceptXHR */

const requestObjectKeys = [
    "url", "method", "mode", "credentials", "cache", "redirect", "referrer", "referrerPolicy", "integrity",
];
const requestKeys = [...requestObjectKeys, "body", "keepalive", "priority", "responseType"];

// A test of request details against conditions such as "method:POST /ads/". A bare pattern applies to the address.
function requestCondition(text) {
    const matchers = splitAtSpaces(text === "*" ? "" : text).map(token => {
        const keyed = /^([A-Za-z]+):(.*)$/.exec(token);
        const [key, pattern] = keyed && requestKeys.includes(keyed[1]) ? keyed.slice(1) : ["url", token];
        const matches = makeNeedle(pattern);
        return details => matches(details[key] || "");
    });
    return details => matchers.every(matches => matches(details));
}

function absoluteAddress(address) {
    return attempt(() => new URL(address, document.baseURI).href, String(address));
}

function fetchDetails([resource, options]) {
    const details = resource instanceof Request
        ? Object.fromEntries(requestObjectKeys.map(key => [key, resource[key]]))
        : { url: absoluteAddress(resource), method: "GET" };
    for (const [key, value] of isObject(options) ? Object.entries(options) : []) {
        if (["string", "number", "boolean"].includes(typeof value)) details[key] = String(value);
    }
    return details;
}

function xhrDetails([method, address]) {
    return { method: String(method).toUpperCase(), url: absoluteAddress(address) };
}

// Shadows read-only properties of one of the engine's objects.
function overrideProperties(object, values) {
    for (const [name, value] of Object.entries(values)) {
        natives.defineProperty(object, name, { value, configurable: true });
    }
    return object;
}

const statusesWithoutBody = [101, 204, 205, 304];

async function transformedResponse(response, transform) {
    if (statusesWithoutBody.includes(response.status)) return response;
    const original = await response.clone().text();
    const body = transform(original);
    if (body === original) return response;
    const { status, statusText, headers, url, redirected, type } = response;
    return overrideProperties(new Response(body, { status, statusText, headers }), { url, redirected, type });
}

// Passes the body of every fetch that `matches` through `transform`, a function from text to text.
function interceptFetch(matches, transform) {
    wrap(window, "fetch", (args, proceed) => {
        if (!attempt(() => matches(fetchDetails(args)), false)) return proceed();
        return proceed().then(response => transformedResponse(response, transform).catch(() => response));
    });
}

// The same for XMLHttpRequest, for the response types that are text.
function interceptXHR(matches, transform) {
    const prototype = XMLHttpRequest.prototype;
    const originals = ["response", "responseText"]
        .map(name => [name, natives.getOwnPropertyDescriptor(prototype, name)]);
    if (!originals.every(([, descriptor]) => descriptor && descriptor.get)) return;

    const transformedValue = (type, real) => {
        if (type === "" || type === "text") return transform(real);
        if (type !== "json") return real;
        const original = natives.stringifyJSON(real);
        const body = transform(original);
        return body === original ? real : attempt(() => natives.parseJSON(body), null);
    };

    // Requests that matched, each with its transformed value once that has been asked for.
    const results = new WeakMap();
    wrap(prototype, "open", (args, proceed, request) => {
        if (matches(xhrDetails(args))) results.set(request, null);
        else results.delete(request);
        return proceed();
    });
    for (const [name, descriptor] of originals) {
        natives.defineProperty(prototype, name, {
            get() {
                const real = descriptor.get.call(this);
                if (!results.has(this) || this.readyState !== XMLHttpRequest.DONE) return real;
                if (!results.get(this)) {
                    results.set(this, { value: attempt(() => transformedValue(this.responseType, real), real) });
                }
                return results.get(this).value;
            },
        });
    }
}
