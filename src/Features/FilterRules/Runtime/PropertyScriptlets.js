// Scriptlets that lay traps on the page's properties, named by chains such as "ads.config.enabled".

/* global natives, isObject, attempt, wrap, runAt, makeNeedle, namedArgs */
/* exported propertyScriptlets */

function isConfigurable(owner, name) {
    const descriptor = natives.getOwnPropertyDescriptor(owner, name);
    return !descriptor || descriptor.configurable;
}

// Inherited descriptors count too: `document.body` and its like are accessors of a prototype.
function findDescriptor(owner, name) {
    for (let object = owner; object; object = Object.getPrototypeOf(object)) {
        const descriptor = natives.getOwnPropertyDescriptor(object, name);
        if (descriptor) return descriptor;
    }
    return Object.create(null);
}

// Replaces a property by an accessor. `onGet(read)` and `onSet(write, value)` reach what the property was before
// through `read()` and `write()`; without them, reads and writes pass through.
function interceptProperty(owner, name, { onGet = read => read(), onSet = write => write() }) {
    if (!isConfigurable(owner, name)) return;
    const previous = findDescriptor(owner, name);
    let stored = previous.value;
    natives.defineProperty(owner, name, {
        configurable: true,
        get() {
            return onGet(() => (previous.get ? previous.get.call(this) : stored));
        },
        set(value) {
            onSet(() => {
                if (previous.set) previous.set.call(this, value);
                stored = value;
            }, value);
        },
    });
}

// Calls `trap(owner, name)` for the last property of the chain, now and whenever the page creates or replaces one of
// the objects that lead to it.
function trapChain(chain, trap) {
    if (!chain) return;
    const names = chain.split(".");
    const visited = names.map(() => new WeakSet()); // `ads = ads || {}` must not pile up traps.
    const lay = (owner, depth) => attempt(() => {
        if (!isObject(owner) || visited[depth].has(owner)) return;
        visited[depth].add(owner);
        const name = names[depth];
        if (depth === names.length - 1) {
            trap(owner, name);
            return;
        }
        lay(owner[name], depth + 1);
        interceptProperty(owner, name, {
            onSet(write, value) {
                write();
                lay(value, depth + 1);
            },
        });
    });
    lay(window, 0);
}

const largestConstantNumber = 32767;

// What the text of a list stands for, as {value}; null when such a list may not set it.
function constantValue(text, trusted) {
    switch (text) {
    case undefined: return null;
    case "undefined": return { value: undefined };
    case "false": return { value: false };
    case "true": return { value: true };
    case "null": return { value: null };
    case "noopFunc": return { value: function () {} };
    case "trueFunc": return { value: function () { return true; } };
    case "falseFunc": return { value: function () { return false; } };
    case "throwFunc": return { value: function () { throw new Error(); } };
    case "''": case '""': case "emptyStr": return { value: "" };
    case "[]": case "emptyArr": return { value: [] };
    case "{}": case "emptyObj": return { value: {} };
    case "yes": case "no": case "on": case "off": return { value: text };
    }
    if (/^-?\d+$/.test(text) && Math.abs(Number(text)) <= largestConstantNumber) return { value: Number(text) };
    return trusted ? attempt(() => trustedConstantValue(text), null) : null;
}

function trustedConstantValue(text) {
    if (text.startsWith("json:")) return { value: natives.parseJSON(text.slice("json:".length)) };
    if (!text.startsWith("{") || !text.endsWith("}")) return { value: text };
    const holder = natives.parseJSON(text);
    return natives.getOwnPropertyDescriptor(holder, "value") ? holder : null;
}

function wrapConstant(value, wrapping) {
    switch (wrapping) {
    case "function": return () => value;
    case "callback": return () => () => value;
    case "resolved": return Promise.resolve(value);
    case "rejected": {
        const promise = Promise.reject(value);
        promise.catch(() => {});
        return promise;
    }
    default: return value;
    }
}

function setConstant(trusted, chain, valueText, ...rest) {
    const parsed = constantValue(valueText, trusted);
    if (!parsed) return;
    const moment = rest.length % 2 === 1 ? rest.shift() : undefined;
    const named = namedArgs(rest);
    const constant = wrapConstant(parsed.value, named.as);
    const isSet = value => value !== undefined && value !== null;
    runAt(named.runAt || moment, () => trapChain(chain, (owner, name) => {
        const current = attempt(() => owner[name]);
        if (isSet(current) && isSet(constant) && typeof current !== typeof constant) return;
        if (isConfigurable(owner, name)) interceptProperty(owner, name, { onGet: () => constant, onSet() {} });
        else owner[name] = constant;
    }));
}

function denyAccess() {
    throw new ReferenceError("Access denied");
}

function denyAccessWhile(chain, condition) {
    const guard = access => (condition() ? denyAccess() : access());
    trapChain(chain, (owner, name) => interceptProperty(owner, name, { onGet: guard, onSet: guard }));
}

function abortCurrentScript(chain, contentPattern, sourcePattern) {
    const ownScript = document.currentScript;
    const contentMatches = makeNeedle(contentPattern);
    const sourceMatches = sourcePattern ? makeNeedle(sourcePattern) : source => !source;
    denyAccessWhile(chain, () => {
        const script = document.currentScript;
        return script && script !== ownScript && sourceMatches(script.src) && contentMatches(script.textContent);
    });
}

const propertyScriptlets = {
    "set-constant": (...args) => setConstant(false, ...args),
    "trusted-set-constant": (...args) => setConstant(true, ...args),
    "abort-on-property-read": chain =>
        trapChain(chain, (owner, name) => interceptProperty(owner, name, { onGet: denyAccess, onSet() {} })),
    "abort-on-property-write": chain =>
        trapChain(chain, (owner, name) => interceptProperty(owner, name, { onSet: denyAccess })),
    "abort-on-stack-trace": (chain, stackPattern) => {
        const stackMatches = makeNeedle(stackPattern);
        denyAccessWhile(chain, () => stackMatches(new Error().stack));
    },
    "abort-current-script": abortCurrentScript,
    "call-nothrow": chain => trapChain(chain, (owner, name) => wrap(owner, name, (args, proceed) => attempt(proceed))),
    "window.name-defuser": () => {
        if (window === window.top) window.name = "";
    },
};
