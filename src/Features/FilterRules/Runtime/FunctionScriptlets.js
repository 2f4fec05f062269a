// Scriptlets that refuse or alter calls of the page's timers, listeners, pop-ups and `eval`.

/* global isObject, attempt, wrap, makeNeedle */
/* exported functionScriptlets */

// A test of delays against "", "*", "500-2000" (either side may be open), "1000" or "!1000".
function delayCondition(text) {
    if (!text || text === "*") return () => true;
    const range = /^(\d*)-(\d*)$/.exec(text);
    if (range) return delay => delay >= Number(range[1] || -Infinity) && delay <= Number(range[2] || Infinity);
    const negated = text.startsWith("!");
    const expected = Number(negated ? text.slice(1) : text);
    return delay => (delay === expected) !== negated;
}

function delayOf(timerArguments) {
    return Number(timerArguments[1]) || 0;
}

// The real function is still called, so that the page gets an identifier it can cancel.
function preventCallback(scheduler, callbackPattern, delayText) {
    const callbackMatches = makeNeedle(callbackPattern);
    const delayMatches = delayCondition(delayText);
    wrap(window, scheduler, (args, proceed) => {
        if (delayMatches(delayOf(args)) && callbackMatches(args[0])) args[0] = () => {};
        return proceed();
    });
}

const timerAdjustment = { delay: 1000, factor: 0.05, leastFactor: 0.001, greatestFactor: 50 };

function adjustTimer(timer, callbackPattern, delayText, factorText) {
    const callbackMatches = makeNeedle(callbackPattern === "*" ? "" : callbackPattern);
    const adjustedDelay = Number(delayText || timerAdjustment.delay);
    const givenFactor = factorText && Number.isFinite(Number(factorText)) ? Number(factorText) : timerAdjustment.factor;
    const factor = Math.min(Math.max(givenFactor, timerAdjustment.leastFactor), timerAdjustment.greatestFactor);
    wrap(window, timer, (args, proceed) => {
        const delay = delayOf(args);
        if ((delayText === "*" || delay === adjustedDelay) && callbackMatches(args[0])) args[1] = delay * factor;
        return proceed();
    });
}

function preventListeners(typePattern, handlerPattern) {
    const typeMatches = makeNeedle(typePattern);
    const handlerMatches = makeNeedle(handlerPattern);
    const handlerOf = listener =>
        (isObject(listener) && typeof listener.handleEvent === "function" ? listener.handleEvent : listener);
    wrap(EventTarget.prototype, "addEventListener", ([type, listener], proceed) =>
        (typeMatches(type) && handlerMatches(attempt(() => handlerOf(listener), "")) ? undefined : proceed()));
}

function preventWindowOpen(pattern) {
    const matches = makeNeedle(pattern);
    wrap(window, "open", (args, proceed) => (matches(args.map(String).join(" ")) ? null : proceed()));
}

function preventEval(pattern) {
    const matches = makeNeedle(pattern);
    wrap(window, "eval", ([code], proceed) => (matches(code) ? undefined : proceed()));
}

const functionScriptlets = {
    "prevent-setTimeout": (...args) => preventCallback("setTimeout", ...args),
    "prevent-setInterval": (...args) => preventCallback("setInterval", ...args),
    "prevent-requestAnimationFrame": pattern => preventCallback("requestAnimationFrame", pattern),
    "adjust-setTimeout": (...args) => adjustTimer("setTimeout", ...args),
    "adjust-setInterval": (...args) => adjustTimer("setInterval", ...args),
    "prevent-addEventListener": preventListeners,
    "prevent-window-open": preventWindowOpen,
    "noeval-if": preventEval,
    "noeval": () => preventEval(""),
};
