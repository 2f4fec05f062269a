// Edits parsed JSON by queries in a small JSONPath-like language: `assertion;assertion;action`, where the action
// removes what its path finds, assigns to it ("=") or merges into it ("+="). The prefix "v2:" selects the strict
// dialect.
//
// A path compiles to steps. Each step maps one node, {value, parent, key}, to the nodes that it leads to.

/* global natives, isObject, hasOwn, attempt, slashPattern, toRegex, regexMatches, splitAt */
/* global findClosing, findAtTopLevel */
/* exported makeEditor */

// JSON, or a text in single quotes; undefined for anything else.
function parseLiteral(text) {
    const trimmed = text.trim();
    return /^'.*'$/s.test(trimmed) ? trimmed.slice(1, -1) : attempt(() => natives.parseJSON(trimmed));
}

function memberOf(parent, key) {
    return isObject(parent) && hasOwn(parent, key) ? [{ value: parent[key], parent, key }] : [];
}

function childrenOf(node) {
    return isObject(node.value) ? Object.keys(node.value).flatMap(key => memberOf(node.value, key)) : [];
}

function descendantsOf(node) {
    return childrenOf(node).flatMap(selfAndDescendantsOf);
}

function selfAndDescendantsOf(node) {
    return [node].concat(descendantsOf(node));
}

const textComparison = method => (value, operand) => typeof value === "string" && value[method](String(operand));

const filterComparisons = {
    "==": (value, operand) => value === operand,
    "!=": (value, operand) => value !== operand,
    "^=": textComparison("startsWith"),
    "$=": textComparison("endsWith"),
    "*=": textComparison("includes"),
    "<=": (value, operand) => value <= operand,
    ">=": (value, operand) => value >= operand,
    "<": (value, operand) => value < operand,
    ">": (value, operand) => value > operand,
};

// The test of a filter's operator and operand; null when the operand does not suit the operator.
function parseComparison(operator, operandText) {
    if (!operator) return () => true;
    if (operator === "=") {
        const regex = slashPattern.test(operandText) ? toRegex(operandText) : null;
        return regex && (value => typeof value === "string" && regexMatches(regex, value));
    }
    const operand = parseLiteral(operandText);
    return operand === undefined ? null : value => filterComparisons[operator](value, operand);
}

// The text after the "?" of a filter, such as `!@.kind=='ad'`, as a test of nodes; null when it is malformed.
function parseFilter(text, strict) {
    const [, negation, members, operator, operand] =
        /^(!?)@?((?:\.[^.=!<>^$*~]+)*)([=!^$*<>]=|[<>=])?(.*)$/s.exec(text.trim());
    if (strict && !members) return null;
    const compare = parseComparison(operator, operand.trim());
    if (!compare) return null;
    const names = splitAt(".", members);
    return node => {
        const reached = names.reduce((nodes, name) => nodes.flatMap(({ value }) => memberOf(value, name)), [node]);
        return reached.some(({ value }) => compare(value)) !== Boolean(negation);
    };
}

// The step written between "[" and "]"; null when it is malformed.
function parseBracketStep(text, previousStep, strict) {
    if (text === "*") return childrenOf;
    if (/^-?\d+$/.test(text)) {
        const index = Number(text);
        return ({ value }) => (Array.isArray(value) ? memberOf(value, index < 0 ? value.length + index : index) : []);
    }
    if (text.startsWith("?")) {
        const test = parseFilter(text.slice(1), strict);
        const testsNodeItself = !strict && (previousStep === childrenOf || previousStep === descendantsOf);
        return test && (node => (testsNodeItself ? [node] : childrenOf(node)).filter(test));
    }
    const names = text.split(",").map(parseLiteral);
    if (!names.every(name => typeof name === "string")) return null;
    return node => names.flatMap(name => memberOf(node.value, name));
}

function nameStep(dots, name) {
    if (name === "*") return dots === ".." ? descendantsOf : childrenOf;
    if (dots === "..") return node => descendantsOf(node).filter(({ key }) => key === name);
    return node => memberOf(node.value, name);
}

// The steps of a path; null when it is malformed.
function parseSelectors(path, strict) {
    const steps = [];
    let rest = path.trim().replace(/^\$/, "");
    while (rest) {
        const named = /^(\.{0,2})([^.[\]]+)/.exec(rest);
        if (rest.startsWith("..[")) {
            steps.push(selfAndDescendantsOf);
            rest = rest.slice(2);
        } else if (rest.startsWith("[")) {
            const end = findClosing(rest, 0);
            const step = end > 0 && parseBracketStep(rest.slice(1, end).trim(), steps[steps.length - 1], strict);
            if (!step) return null;
            steps.push(step);
            rest = rest.slice(end + 1);
        } else if (named && (named[1] || steps.length === 0)) {
            steps.push(nameStep(named[1], named[2]));
            rest = rest.slice(named[0].length);
        } else {
            return null;
        }
    }
    return steps;
}

function findMatches(root, steps) {
    const reached = steps.reduce((nodes, step) => nodes.flatMap(step), [{ value: root, parent: null }]);
    return reached.filter(node => node.parent);
}

// A path with an optional count of matches, such as `items[*]{2,}`, as a test of a value; null when it is malformed.
function parseAssertion(text, strict) {
    const count = /\{(\d*)(,?)(\d*)\}$/.exec(text);
    const steps = parseSelectors(count ? text.slice(0, count.index) : text, strict);
    if (!steps) return null;
    const [, least, comma, most] = count || ["", "1", ",", ""];
    const upperBound = Number((comma ? most : least) || Infinity);
    return root => {
        const found = findMatches(root, steps).length;
        return found >= Number(least) && found <= upperBound;
    };
}

function removeMatches(matches) {
    const indexesByArray = new Map();
    for (const { parent, key } of matches) {
        if (!Array.isArray(parent)) {
            delete parent[key];
        } else if (/^\d+$/.test(key)) {
            indexesByArray.set(parent, (indexesByArray.get(parent) || new Set()).add(Number(key)));
        }
    }
    for (const [array, indexes] of indexesByArray) {
        for (const index of [...indexes].sort((a, b) => b - a)) array.splice(index, 1);
    }
}

// Splits an action into its path, its operator ("", "=" or "+=") and the text of its value.
function splitAction(text) {
    const equals = findAtTopLevel(text, 0, (character, i) =>
        character === "=" && text[i + 1] !== "=" && !["=", "!", "<", ">"].includes(text[i - 1]));
    if (equals < 0) return { path: text, operator: "", value: "" };
    const start = text[equals - 1] === "+" ? equals - 1 : equals;
    const end = equals + 1;
    return { path: text.slice(0, start).trim(), operator: text.slice(start, end), value: text.slice(end) };
}

// A function that changes a value and tells whether it did; null when the action is malformed or not allowed.
function parseAction(text, strict, trusted) {
    const { path, operator, value } = splitAction(text);
    const literal = parseLiteral(value);
    const steps = parseSelectors(path, strict);
    if (!steps || (operator && (!trusted || literal === undefined))) return null;
    if (operator === "+=" && !isObject(literal)) return null;
    return root => {
        const matches = path === "$" && operator === "+=" ? [{ value: root }] : findMatches(root, steps);
        if (!operator) removeMatches(matches);
        for (const match of matches) {
            if (operator === "=") match.parent[match.key] = literal;
            else if (operator === "+=" && isObject(match.value)) Object.assign(match.value, literal);
        }
        return matches.length > 0;
    };
}

// A function that edits a value in place and tells whether it changed; null when the query does not compile. Only a
// trusted query may assign or merge.
function makeEditor(query = "", trusted = false) {
    const strict = query.trim().startsWith("v2:");
    const parts = splitAt(";", query.trim().replace(/^v2:/, ""));
    if (parts.length === 0) return null;
    const action = parseAction(parts.pop(), strict, trusted);
    const assertions = parts.map(part => parseAssertion(part, strict));
    if (!action || assertions.includes(null)) return null;
    return value => isObject(value) && assertions.every(holds => holds(value)) && action(value);
}
