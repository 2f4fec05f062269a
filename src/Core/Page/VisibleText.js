/* global editableNodes */
/* exported privateFields, collapse, elementOf, createTextReader */

/** Nothing inside these elements is ever read: it may be something that the user typed or chose. */
const privateFields = `form, ${editableNodes}`;

const collapse = (text) => text.replace(/\s+/g, " ").trim();

/** Displays that flow within the line of the text around them. */
const inlineDisplay = /^(inline|ruby|contents)\b/;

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

    const boxes = new Map();
    /** The nearest element, from `element` up to `root`, that the page lays out as a block of its own. */
    function boxOf(element, root) {
        for (let each = element; each && each !== root; each = each.parentElement) {
            if (!boxes.has(each)) boxes.set(each, !inlineDisplay.test(getComputedStyle(each).display));
            if (boxes.get(each)) return each;
        }
        return root;
    }

    /**
     * The visible text under `root`, without the text whose parent element `isLeftOut` names. Text runs on through
     * inline elements as the page shows it ("H<sub>2</sub>O", "<a>ferry</a>, which"); blocks and line breaks part it.
     */
    function textOf(root, isLeftOut = () => false) {
        let text = "";
        let lastBox = null;
        let isParted = false;
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
        while (walker.nextNode()) {
            const node = walker.currentNode;
            if (node.nodeType === Node.ELEMENT_NODE) {
                if (node.localName === "br") isParted = true;
                continue;
            }
            const parent = node.parentElement;
            if (parent && visible(parent) && !parent.closest("script, style, noscript") && !isLeftOut(parent)) {
                const box = boxOf(parent, root);
                if (text && (isParted || box !== lastBox)) text += " ";
                text += node.nodeValue;
                lastBox = box;
                isParted = false;
            }
        }
        return collapse(text);
    }

    return { visible, textOf };
}
