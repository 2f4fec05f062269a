// Removes members from parsed JSON by dotted paths. Besides member names, a path may hold "[]" or "*" (every child),
// "[-]" (drop the array elements in which the rest of the path exists) and "{-}" (the same for object members).

/* global isObject, hasOwn, makeNeedle, splitAtSpaces */
/* exported makePruner */

const pruneWildcards = ["[]", "*", "[-]", "{-}"];

function pathExists(value, path) {
    if (path.length === 0) return true;
    if (!isObject(value)) return false;
    const [segment, ...rest] = path;
    if (pruneWildcards.includes(segment)) return Object.values(value).some(child => pathExists(child, rest));
    return hasOwn(value, segment) && pathExists(value[segment], rest);
}

function removeElementsHaving(array, path) {
    const length = array.length;
    for (let i = length - 1; i >= 0; i--) {
        if (pathExists(array[i], path)) array.splice(i, 1);
    }
    return array.length !== length;
}

function removeMembersHaving(object, path) {
    const keys = Object.keys(object).filter(key => pathExists(object[key], path));
    for (const key of keys) delete object[key];
    return keys.length > 0;
}

// Whether anything was removed.
function prunePath(value, path) {
    if (!isObject(value) || path.length === 0) return false;
    const [segment, ...rest] = path;
    switch (segment) {
    case "[]":
    case "*":
        if (rest.length > 0) return Object.values(value).filter(child => prunePath(child, rest)).length > 0;
        return Array.isArray(value) ? removeElementsHaving(value, []) : removeMembersHaving(value, []);
    case "[-]":
        return Array.isArray(value) && removeElementsHaving(value, rest);
    case "{-}":
        return removeMembersHaving(value, rest);
    default:
        if (!hasOwn(value, segment)) return false;
        return rest.length === 0 ? delete value[segment] : prunePath(value[segment], rest);
    }
}

// A function that prunes a value in place and tells whether it changed.
function makePruner(prunePaths = "", requiredPaths = "", stackPattern = "") {
    const parsePaths = text => splitAtSpaces(text).map(path => path.split(".").filter(Boolean));
    const pruned = parsePaths(prunePaths);
    const required = requiredPaths.startsWith("/") ? [] : parsePaths(requiredPaths);
    const stackMatches = makeNeedle(stackPattern);
    return value => {
        if (!isObject(value)) return false;
        if (stackPattern && !stackMatches(new Error().stack)) return false;
        if (!required.every(path => pathExists(value, path))) return false;
        return pruned.filter(path => prunePath(value, path)).length > 0;
    };
}
