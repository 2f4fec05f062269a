/* global editableNodes */
/* exported privateFields, collapse, elementOf, createTextReader */

/** Nothing inside these elements is ever read: it may be something that the user typed or chose. */
const privateFields = `form, ${editableNodes}`;

const collapse = (text) => text.replace(/\s+/g, " ").trim();

const elementOf = (node) => (node && node.nodeType !== Node.ELEMENT_NODE ? node.parentElement : node);

/**
 * Reads what a person can see of the document. A reader remembers its verdict on each element, so it serves one
 * extraction only.
 */
function createTextReader() {
    const verdicts = new Map();

    function conceals(element) {
        if (element.hidden || element.hasAttribute("inert") || element.getAttribute("aria-hidden") === "true") {
            return true;
        }
        const style = getComputedStyle(element);
        return style.display === "none" || style.visibility === "hidden" || style.opacity === "0";
    }

    function visible(element) {
        if (element.closest(privateFields)) return false;
        const undecided = [];
        let ancestor = element;
        for (; ancestor && !verdicts.has(ancestor); ancestor = ancestor.parentElement) undecided.push(ancestor);

        let verdict = !ancestor || verdicts.get(ancestor);
        for (const each of undecided.reverse()) {
            verdict = verdict && !conceals(each);
            verdicts.set(each, verdict);
        }
        return verdict;
    }

    /** The visible text under `root`, without the text whose parent element `isLeftOut` names. */
    function textOf(root, isLeftOut = () => false) {
        const pieces = [];
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        while (walker.nextNode()) {
            const parent = walker.currentNode.parentElement;
            if (parent && visible(parent) && !parent.closest("script, style, noscript") && !isLeftOut(parent)) {
                pieces.push(walker.currentNode.nodeValue);
            }
        }
        return collapse(pieces.join(" "));
    }

    return { visible, textOf };
}
