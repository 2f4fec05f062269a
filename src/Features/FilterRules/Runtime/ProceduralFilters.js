// Cosmetic filters that plain CSS cannot express, such as `div.card:has-text(/Sponsored/i):upward(2)`.
//
// A filter compiles to a CSS prefix, steps that each map a list of elements to the next, and an action.

/* global natives, hasOwn, attempt, whenContentLoaded, observeDocument, escapeRegex */
/* global findClosing, findAtTopLevel, selectAll */
/* exported startProcedural */

const proceduralLimits = { ancestors: 256, runs: 2001, millisecondsBetweenRuns: 120 };

const keeping = test => elements => elements.filter(element => attempt(() => test(element), false));
const collecting = find => elements => Array.from(new Set(attempt(() => elements.flatMap(find), [])));

function unquoted(text) {
    return /^(".*"|'.*')$/s.test(text) ? text.slice(1, -1) : text;
}

// "/body/flags" is a regular expression, which throws when invalid; anything else is a literal substring.
function textPattern(argument) {
    const text = argument.trim();
    const slashed = /^\/(.+)\/([imsu]*)$/s.exec(text);
    return slashed ? new RegExp(slashed[1], slashed[2]) : new RegExp(escapeRegex(unquoted(text)));
}

// A test of texts: by pattern when `text` begins with "/", else by equality.
function patternOrExact(text) {
    if (!text.startsWith("/")) return candidate => candidate === text;
    const pattern = textPattern(text);
    return candidate => pattern.test(candidate);
}

function beginsWithCombinator(selector) {
    return /^[>+~]/.test(selector);
}

// What `selector` finds when it is written after `element`: descendants, or with "+" and "~" following siblings.
function selectFrom(element, selector) {
    if (!/^[+~]/.test(selector)) return selectAll(`:scope ${selector}`, element);
    const parent = element.parentElement;
    if (!parent) return [];
    const position = Array.prototype.indexOf.call(parent.children, element) + 1;
    return selectAll(`:scope > :nth-child(${position}) ${selector}`, parent);
}

// The functions below build an operator's step from its argument, and throw when they refuse it.

function refuse() {
    throw new SyntaxError("Unusable procedural filter");
}

function hasTextStep(argument) {
    const pattern = textPattern(argument);
    return keeping(element => pattern.test(element.textContent));
}

function minTextLengthStep(argument) {
    const length = parseInt(argument, 10);
    return Number.isNaN(length) ? refuse() : keeping(element => element.textContent.length >= length);
}

function upwardStep(argument) {
    if (!/^-?\d+$/.test(argument.trim())) {
        return collecting(element => (element.parentElement && element.parentElement.closest(argument)) || []);
    }
    const count = Number(argument);
    if (count < 1 || count > proceduralLimits.ancestors) refuse();
    return collecting(element => {
        let ancestor = element;
        for (let i = 0; i < count && ancestor; i++) ancestor = ancestor.parentElement;
        return ancestor ? [ancestor] : [];
    });
}

function matchesCSSStep(argument, pseudoElement) {
    const colon = argument.indexOf(":");
    if (colon <= 0) refuse();
    const property = argument.slice(0, colon).trim();
    const expected = argument.slice(colon + 1).trim();
    const matches = expected === "*" ? value => value !== "" : patternOrExact(expected);
    return keeping(element => matches(getComputedStyle(element, pseudoElement).getPropertyValue(property).trim()));
}

function matchesAttributeStep(argument) {
    const nameAndValue = /^("[^"]*"|'[^']*'|\/.+?\/[imsu]*|[^=\s]+)\s*(?:=\s*(.*))?$/s;
    const [, name, value] = nameAndValue.exec(argument.trim()) || refuse();
    const nameMatches = patternOrExact(unquoted(name));
    const valueMatches = value === undefined ? () => true : patternOrExact(unquoted(value));
    const matches = attribute => nameMatches(attribute.name) && valueMatches(attribute.value);
    return keeping(element => Array.from(element.attributes).some(matches));
}

function matchesPathStep(argument) {
    const pattern = textPattern(argument);
    return elements => (pattern.test(location.pathname + location.search) ? elements : []);
}

function xpathStep(expression) {
    return collecting(context => {
        const result = document.evaluate(expression, context, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
        return Array.from({ length: result.snapshotLength }, (_, i) => result.snapshotItem(i))
            .filter(node => node.nodeType === Node.ELEMENT_NODE);
    });
}

function strictAncestorsOf(elements) {
    const ancestors = new Set();
    for (const element of elements) {
        for (let up = element.parentElement; up && !ancestors.has(up); up = up.parentElement) ancestors.add(up);
    }
    return ancestors;
}

// The step of :has(), which asks about an element's descendants, or of :not(), which asks about the element itself.
// An argument that begins with a combinator is followed from the element in both cases.
function relativeStep(argument, { negated }) {
    const text = argument.trim();
    const split = attempt(() => splitProcedural(text), null);
    if (beginsWithCombinator(text)) {
        const { prefix, steps } = split ? compileSplit(split) : { prefix: text, steps: [] };
        const selector = prefix.length === 1 ? `${prefix} *` : prefix;
        const findsAny = element => runSteps(steps, selectFrom(element, selector)).length > 0;
        return keeping(element => findsAny(element) !== negated);
    }
    if (!split && negated) return keeping(element => !attempt(() => element.matches(text), false));
    if (!split) return keeping(element => element.querySelector(text));
    const { prefix, steps } = compileSplit(split);
    return elements => {
        const found = runSteps(steps, selectAll(prefix || "*"));
        const related = negated ? new Set(found) : strictAncestorsOf(found);
        return elements.filter(element => related.has(element) !== negated);
    };
}

const hasStep = argument => relativeStep(argument, { negated: false });
const notStep = argument => relativeStep(argument, { negated: true });

const proceduralSteps = {
    "has-text": hasTextStep,
    "contains": hasTextStep,
    "-abp-contains": hasTextStep,
    "min-text-length": minTextLengthStep,
    "upward": upwardStep,
    "nth-ancestor": upwardStep,
    "matches-css": argument => matchesCSSStep(argument, null),
    "matches-css-before": argument => matchesCSSStep(argument, "::before"),
    "matches-css-after": argument => matchesCSSStep(argument, "::after"),
    "matches-attr": matchesAttributeStep,
    "matches-path": matchesPathStep,
    "matches-media": query => elements => (matchMedia(query).matches ? elements : []),
    "xpath": xpathStep,
    "has": hasStep,
    "-abp-has": hasStep,
    "if": hasStep,
    "not": notStep,
    "if-not": notStep,
    "watch-attr": () => elements => elements,
    "others": refuse,
};

// The same test as the list parser's, which cannot see a :style() in the middle of a filter: a list must not make a
// page fetch anything.
function isSafeStyle(declarations) {
    return declarations !== "" && !/[{}<\\]|url\(|expression|image-set\(|@import/i.test(declarations);
}

function styleAction(declarations) {
    if (!isSafeStyle(declarations)) refuse();
    const parts = declarations.split(";").map(part => /^([^:]+):(.*?)(!important)?\s*$/is.exec(part)).filter(Boolean);
    return element => {
        for (const [, property, value, important] of parts) {
            element.style.setProperty(property.trim(), value.trim(), important ? "important" : "");
        }
    };
}

const hideAction = element => element.style.setProperty("display", "none", "important");

const proceduralActions = {
    "remove": () => element => element.remove(),
    "style": styleAction,
};

// The next operator at or after `start`, as {name, start, opening}, or null.
function findOperator(text, start) {
    let operator = null;
    findAtTopLevel(text, start, (character, position) => {
        const [, name] = (character === ":" && /^:([a-z-]+)\(/.exec(text.slice(position))) || [];
        if (!name || !(hasOwn(proceduralSteps, name) || hasOwn(proceduralActions, name))) return false;
        operator = { name, start: position, opening: position + name.length + 1 };
        return true;
    });
    return operator;
}

// Splits a filter into its CSS prefix and its operations, each with the CSS that follows it.
function splitProcedural(text) {
    let operator = findOperator(text, 0) || refuse();
    const split = { prefix: text.slice(0, operator.start).trim(), operations: [] };
    while (operator) {
        const closing = findClosing(text, operator.opening);
        if (closing < 0) refuse();
        const next = findOperator(text, closing + 1);
        split.operations.push({
            name: operator.name,
            argument: text.slice(operator.opening + 1, closing),
            after: text.slice(closing + 1, next ? next.start : text.length),
        });
        operator = next;
    }
    return split;
}

function trailingSelectorStep(after) {
    const selector = after.trim();
    if (/^[\s>+~]/.test(after)) return collecting(element => selectFrom(element, selector));
    return keeping(element => element.matches(selector));
}

function compileSplit({ prefix, operations }) {
    const filter = { prefix, steps: [], act: hideAction };
    for (const { name, argument, after } of operations) {
        if (hasOwn(proceduralActions, name)) filter.act = proceduralActions[name](argument);
        else filter.steps.push(proceduralSteps[name](argument));
        if (after.trim()) filter.steps.push(trailingSelectorStep(after));
    }
    return filter;
}

function compileProcedural(text) {
    const split = splitProcedural(text);
    if (!split.prefix && split.operations[0].name !== "xpath") refuse();
    return compileSplit(split);
}

function runSteps(steps, start) {
    return steps.reduce((elements, step) => (elements.length > 0 ? step(elements) : elements), start);
}

// Applies the filters once the document is there, and again as it changes. The result counts the elements acted on.
function startProcedural(texts) {
    const filters = texts.map(text => attempt(() => compileProcedural(text), null)).filter(Boolean);
    const progress = { actions: 0 };
    if (filters.length === 0) return progress;

    const actedOn = new WeakSet();
    let runs = 0;
    let scheduled = false;
    const apply = ({ prefix, steps, act }) => {
        for (const element of runSteps(steps, prefix ? selectAll(prefix) : [document])) {
            if (actedOn.has(element)) continue;
            actedOn.add(element);
            progress.actions++;
            attempt(() => act(element));
        }
    };
    const run = () => {
        scheduled = false;
        runs++;
        for (const filter of filters) attempt(() => apply(filter));
    };
    whenContentLoaded(() => {
        run();
        observeDocument(() => {
            if (scheduled || runs >= proceduralLimits.runs) return;
            scheduled = true;
            natives.setTimeout(run, proceduralLimits.millisecondsBetweenRuns);
        });
    });
    return progress;
}
