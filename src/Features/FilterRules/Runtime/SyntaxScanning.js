// Bracket and quote matching, shared by the parsers of procedural selectors and JSON queries.

/* exported findOutsideQuotes, findClosing, findAtTopLevel */

// The first position from `start` on, outside quotes and not escaped, for which `accept(character, position)` holds;
// -1 when there is none.
function findOutsideQuotes(text, start, accept) {
    let quote = "";
    for (let i = start; i < text.length; i++) {
        const character = text[i];
        if (character === "\\") i++;
        else if (quote) quote = character === quote ? "" : quote;
        else if (character === '"' || character === "'") quote = character;
        else if (accept(character, i)) return i;
    }
    return -1;
}

// The position of the bracket that closes the "(" or "[" at `start`, or -1.
function findClosing(text, start) {
    const opening = text[start];
    const closing = opening === "(" ? ")" : "]";
    let depth = 0;
    return findOutsideQuotes(text, start, character => {
        if (character === opening) depth++;
        return character === closing && --depth === 0;
    });
}

// Like findOutsideQuotes, but also passes over everything between brackets.
function findAtTopLevel(text, start, accept) {
    let depth = 0;
    return findOutsideQuotes(text, start, (character, position) => {
        if (character === "(" || character === "[") depth++;
        else if (character === ")" || character === "]") depth--;
        else return depth === 0 && accept(character, position);
        return false;
    });
}
