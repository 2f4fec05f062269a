// How scriptlets read their text arguments.

/* global attempt */
/* exported slashPattern, escapeRegex, toRegex, regexMatches, makeNeedle, namedArgs, splitAtSpaces, splitAt */

const slashPattern = /^\/(.+)\/([dgimsuvy]*)$/s;

function escapeRegex(text) {
    return text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
}

// "/body/flags" is a regular expression (null when it does not compile); anything else is a literal substring.
function toRegex(pattern = "", literalFlags = "") {
    const slashed = slashPattern.exec(pattern);
    const [body, flags] = slashed ? slashed.slice(1) : [escapeRegex(pattern), literalFlags];
    return attempt(() => new RegExp(body, flags), null);
}

function regexMatches(regex, text) {
    regex.lastIndex = 0; // The flags "g" and "y" would otherwise resume where the last match ended.
    return regex.test(text);
}

// A test of values against `pattern`, inverted by a leading "!". A pattern that does not compile never matches.
function makeNeedle(pattern = "") {
    const negated = pattern.startsWith("!");
    const regex = toRegex(negated ? pattern.slice(1) : pattern);
    return value => regex !== null && regexMatches(regex, attempt(() => String(value), "")) !== negated;
}

// The name and value pairs that follow a scriptlet's positional arguments.
function namedArgs(args) {
    const named = Object.create(null);
    for (let i = 0; i + 1 < args.length; i += 2) named[args[i]] = args[i + 1];
    return named;
}

function splitAtSpaces(text = "") {
    return text.split(/\s+/).filter(Boolean);
}

// The trimmed, non-empty pieces of `text`.
function splitAt(separator, text = "") {
    return text.split(separator).map(piece => piece.trim()).filter(Boolean);
}
