// What every part of the filter runtime stands on. The files of this folder are joined into the body of one function
// (see ScriptletLibrary.cpp), so they share a scope and the page sees none of their names.

/* exported natives, isObject, hasOwn, attempt, wrap, whenContentLoaded, whenLoaded, runAt, observeDocument */

// Taken before any scriptlet runs, so that the runtime is not caught by the wrappers it installs.
const natives = {
    parseJSON: JSON.parse,
    stringifyJSON: JSON.stringify,
    setTimeout: window.setTimeout.bind(window),
    addEventListener: EventTarget.prototype.addEventListener,
    defineProperty: Object.defineProperty,
    getOwnPropertyDescriptor: Object.getOwnPropertyDescriptor,
};

function isObject(value) {
    return value !== null && (typeof value === "object" || typeof value === "function");
}

function hasOwn(object, key) {
    return Object.prototype.hasOwnProperty.call(object, key);
}

// The result of `action`, or `fallback` when it throws. Nothing that a list asks for may break the page.
function attempt(action, fallback) {
    try {
        return action();
    } catch (error) {
        return fallback;
    }
}

// Routes calls of `owner[name]` through `intercept(args, proceed, receiver)`, where `proceed()` calls the original with
// `args` as they are by then. A proxy keeps the function's name, length and members as the page expects them.
function wrap(owner, name, intercept) {
    if (typeof owner[name] !== "function") return;
    owner[name] = new Proxy(owner[name], {
        apply: (original, receiver, args) => intercept(args, () => Reflect.apply(original, receiver, args), receiver),
    });
}

function runNowOrOn(isDue, target, eventType, action) {
    if (isDue) attempt(action);
    else natives.addEventListener.call(target, eventType, () => attempt(action), { once: true });
}

function whenContentLoaded(action) {
    runNowOrOn(document.readyState !== "loading", document, "DOMContentLoaded", action);
}

function whenLoaded(action) {
    runNowOrOn(document.readyState === "complete", window, "load", action);
}

// Runs `action` at the moment that a list names; at once when it names none.
function runAt(moment, action) {
    if (["interactive", "end", "2"].includes(moment)) whenContentLoaded(action);
    else if (["complete", "idle", "3"].includes(moment)) whenLoaded(action);
    else attempt(action);
}

// Calls `onChange(records)` after nodes (or, if asked, attributes) have changed anywhere in the document.
function observeDocument(onChange, { attributes = false } = {}) {
    const observer = new MutationObserver(records => attempt(() => onChange(records)));
    observer.observe(document, { childList: true, subtree: true, attributes });
    return observer;
}
