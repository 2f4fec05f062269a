// Scriptlets that change, empty or click the page's elements.

/* global natives, attempt, whenContentLoaded, whenLoaded, observeDocument */
/* global makeNeedle, namedArgs, splitAt, readCookies */
/* exported selectAll, elementScriptlets */

// An invalid selector finds nothing.
function selectAll(selector, root = document) {
    return attempt(() => Array.from(root.querySelectorAll(selector)), []);
}

// `root` and the nodes below it that have the given upper-case name.
function nodesNamed(name, root) {
    const kinds = name.startsWith("#") ? NodeFilter.SHOW_ALL : NodeFilter.SHOW_ELEMENT;
    const walker = document.createTreeWalker(root, kinds);
    const nodes = [];
    for (let node = root; node; node = walker.nextNode()) {
        if (node.nodeName.toUpperCase() === name) nodes.push(node);
    }
    return nodes;
}

// The parser lets observers run before it runs an inline script, so a script emptied here never runs.
function removeNodeText(nodeName, pattern, ...rest) {
    if (!nodeName || !pattern) return;
    const name = nodeName.toUpperCase();
    const named = namedArgs(rest);
    const needles = [makeNeedle(pattern), makeNeedle(named.includes || named.condition)];
    const isExcluded = named.excludes ? makeNeedle(named.excludes) : () => false;
    let remaining = Number(named.sedCount) > 0 ? Number(named.sedCount) : Infinity;

    const emptyMatchingNodes = root => {
        for (const node of nodesNamed(name, root)) {
            const text = node.textContent;
            if (remaining <= 0 || !text || !needles.every(matches => matches(text)) || isExcluded(text)) continue;
            node.textContent = "";
            if (--remaining <= 0) observer.disconnect();
        }
    };
    const checkAddedNodes = records => records.forEach(record => record.addedNodes.forEach(emptyMatchingNodes));
    const observer = observeDocument(checkAddedNodes);
    if (!name.startsWith("#")) emptyMatchingNodes(document);

    if (named.stay === "1") return;
    const stop = () => {
        checkAddedNodes(observer.takeRecords());
        observer.disconnect();
    };
    whenContentLoaded(() => (Number(named.quitAfter) > 0 ? natives.setTimeout(stop, Number(named.quitAfter)) : stop()));
}

// Runs `action` now and after every change. It waits for a timer so that a page which undoes the action from an
// observer of its own cannot hang in an endless chain of microtasks.
function keepApplying(action) {
    let scheduled = false;
    action();
    observeDocument(() => {
        if (scheduled) return;
        scheduled = true;
        natives.setTimeout(() => {
            scheduled = false;
            action();
        }, 0);
    }, { attributes: true });
}

// A scriptlet that takes "|"-separated names off elements with `remove(element, name)`.
function nameRemover(selectorForName, remove) {
    return (nameList, selector, behaviour = "") => {
        const names = splitAt("|", nameList);
        if (names.length === 0) return;
        const targets = selector || names.map(name => selectorForName(CSS.escape(name))).join(",");
        const run = () => selectAll(targets).forEach(element => names.forEach(name => remove(element, name)));
        if (behaviour.includes("stay")) keepApplying(run);
        else if (behaviour.includes("complete")) whenLoaded(run);
        else whenContentLoaded(run);
    };
}

function removeClass(element, name) {
    // Removing a class that is not there still counts as a change of the attribute.
    if (element.classList.contains(name)) element.classList.remove(name);
}

function setAttribute(selector, attribute, value = "") {
    const copied = /^\[(.+)\]$/.exec(value);
    if (!selector || !attribute || !(copied || /^(true|false|\d*)$/.test(value))) return;
    whenContentLoaded(() => {
        for (const element of selectAll(selector)) {
            const text = copied ? element.getAttribute(copied[1]) : value;
            if (text !== null) element.setAttribute(attribute, text);
        }
    });
}

function preventRefresh(delaySeconds) {
    const removeElements = () => selectAll('meta[http-equiv="refresh" i]').forEach(element => element.remove());
    whenContentLoaded(removeElements);
    if (Number(delaySeconds) > 0) natives.setTimeout(removeElements, Number(delaySeconds) * 1000);
}

// Whether a condition such as "cookie:consent=/no/" or "!localStorage:seen" holds.
function clickConditionHolds(condition) {
    const parsed = /^(!?)(cookie|localStorage):([^=]*)(?:=(.*))?$/s.exec(condition);
    if (!parsed) return true;
    const [, negation, kind, key, valuePattern] = parsed;
    const values = kind === "cookie"
        ? readCookies().filter(([name]) => name === key).map(([, value]) => value)
        : [localStorage.getItem(key)].filter(value => value !== null);
    return values.some(makeNeedle(valuePattern)) !== Boolean(negation);
}

const clickPatienceMilliseconds = 10000;

function clickElements(selectorList, conditions, delay) {
    const isValid = selector => attempt(() => document.querySelector(selector)) !== undefined;
    const pending = splitAt(",", selectorList).filter(isValid);
    if (!splitAt(",", conditions).every(condition => attempt(() => clickConditionHolds(condition), false))) return;
    const deadline = performance.now() + clickPatienceMilliseconds;
    const clicked = new WeakSet();

    // Whether every selector has had its click.
    const clickWhatIsThere = () => {
        for (; pending.length > 0; pending.shift()) {
            const element = document.querySelector(pending[0]);
            if (!element || clicked.has(element)) return false;
            clicked.add(element);
            attempt(() => element.click());
        }
        return true;
    };
    const start = () => {
        if (clickWhatIsThere()) return;
        const observer = observeDocument(() => {
            if (clickWhatIsThere() || performance.now() > deadline) observer.disconnect();
        }, { attributes: true });
        natives.setTimeout(() => observer.disconnect(), clickPatienceMilliseconds);
    };
    whenContentLoaded(() => (Number(delay) > 0 ? natives.setTimeout(start, Number(delay)) : start()));
}

const elementScriptlets = {
    "remove-node-text": removeNodeText,
    "remove-attr": nameRemover(name => `[${name}]`, (element, name) => element.removeAttribute(name)),
    "remove-class": nameRemover(name => `.${name}`, removeClass),
    "set-attr": setAttribute,
    "prevent-refresh": preventRefresh,
    "trusted-click-element": clickElements,
};
