/* global isPaymentPage, nonEditableText, privateFields, collapse, elementOf, createTextReader, readSearchResults */

const limits = {
    headings: 40,
    paragraphs: 80,
    longestIgnoredParagraph: 40,
    listItems: 60,
    tables: 8,
    links: 80,
    linkText: 120,
    metaValue: 240,
    longestTitle: 1000,
    readerText: 100000,
    formControls: 40,
    formLabel: 80,
};

const noisy = /nav|footer|header|cookie|banner|sidebar|promo|ads?|subscribe|modal|popup/i;
const sensitiveField = /password|hidden|cc-|card|ssn|social|cvv|cvc|pin|iban|routing|account|medical|otp/;

const firstElements = (selector, count) => Array.prototype.slice.call(document.querySelectorAll(selector), 0, count);

function articleMeta(key) {
    const meta = document.querySelector(`meta[name="${key}"], meta[property="${key}"]`);
    return meta?.getAttribute("content")?.slice(0, limits.metaValue) || null;
}

/** The page's own reference marks, such as "[12]", "[a]" or "[note 3]", which a reader would take for our citations. */
const footnoteMark = /^\[[^[\]]{1,24}\]$/;
/** The links that wikis put beside a heading to change its section: "[ edit ]", "[edit source]". */
const sectionEditLink = /^\[\s*edit\b[^[\]]{0,24}\]$/i;
const longestAnnotation = 40;

/**
 * Tells whether an element inside `root` belongs to a footnote mark or a section's edit link. It remembers the text
 * of each element that it looked at, so it serves one extraction only.
 */
function createAnnotationTest() {
    const texts = new Map();
    // Null for an element whose text is too long to be either.
    const shortText = (element) => {
        if (!texts.has(element)) {
            const text = element.textContent;
            texts.set(element, text.length <= longestAnnotation ? collapse(text) : null);
        }
        return texts.get(element);
    };
    return (root, element) => {
        const mark = element.closest("sup");
        if (mark && root.contains(mark) && footnoteMark.test(shortText(mark) ?? "")) return true;
        for (let each = element; each && each !== root; each = each.parentElement) {
            const text = shortText(each);
            // Its ancestors hold more text still.
            if (text === null) return false;
            if (sectionEditLink.test(text)) return true;
        }
        return false;
    };
}

/** The text of a heading, paragraph, list item or table cell, as the page's own words only. */
const pageText = (element, { textOf, isAnnotation }) => textOf(element, (parent) => isAnnotation(element, parent));

function paragraphText(paragraph, reader) {
    if (paragraph.closest("nav, footer, aside")) return "";
    if (noisy.test((paragraph.getAttribute("class") || "") + paragraph.id)) return "";
    const text = pageText(paragraph, reader);
    return text.length > limits.longestIgnoredParagraph ? text : "";
}

/** The elements that make up the page's text, and how many of each kind its lists keep. */
const blockKinds = {
    heading: { selector: "h1, h2, h3", limit: limits.headings, read: pageText },
    paragraph: { selector: "p", limit: limits.paragraphs, read: paragraphText },
    preformatted: { selector: "pre", limit: limits.paragraphs, read: paragraphText },
    listItem: { selector: "article li, main li", limit: limits.listItems, read: pageText },
};
const blockSelector = Object.values(blockKinds)
    .map((kind) => kind.selector)
    .join(", ");
const kindOf = (element) => Object.keys(blockKinds).find((kind) => element.matches(blockKinds[kind].selector));

/**
 * The headings, paragraphs and list items, in document order. Reading stops once the page's text is full and every
 * kind has the elements that its list keeps. A document without paragraphs, such as a standard in plain text, is read
 * from its preformatted blocks.
 */
function readBlocks(reader) {
    const blocks = [];
    const counts = Object.fromEntries(Object.keys(blockKinds).map((kind) => [kind, 0]));
    const isEnough = (kind) =>
        counts[kind] >= blockKinds[kind].limit || (kind === "preformatted" && counts.paragraph > 0);
    let length = 0;
    for (const element of document.querySelectorAll(blockSelector)) {
        const kind = kindOf(element);
        if (length > limits.readerText && isEnough(kind)) {
            if (Object.keys(blockKinds).every(isEnough)) break;
            continue;
        }
        const text = blockKinds[kind].read(element, reader);
        if (!text) continue;
        blocks.push({ kind, text });
        counts[kind] += 1;
        length += text.length;
    }
    const unused = counts.paragraph > 0 ? "preformatted" : "paragraph";
    return blocks.filter((block) => block.kind !== unused);
}

const textsOf = (blocks, kinds) =>
    blocks.filter((block) => kinds.includes(block.kind)).map((block) => block.text);

const isLine = (kind) => kind === "heading" || kind === "listItem";

/** A text in small letters, without accents, direction marks or an entity that the page wrote twice ("&amp;amp;"). */
const folded = (text) =>
    collapse(text.replace(/&amp;/g, "&"))
        .normalize("NFD")
        .replace(/[\p{Mn}\p{Cf}]/gu, "")
        .toLowerCase();

const edgeMarks = /^[\p{P}\p{S}\s]+|[\p{P}\p{S}\s]+$/gu;

/** A text's words, folded, without the punctuation and quotes around them. */
const bareWords = (text) => folded(text).replace(edgeMarks, "");

/**
 * The marks that set a site's or a section's name apart in a title: "Heading | Site", "Site — Heading", "Site: Heading",
 * "Site :: Heading", "Site › Section › Heading", "Heading (Site)", "サイト｜見出し".
 */
const nameMark = String.raw`(?:\s?\||\s[\-\u2013\u2014\u00b7\u2022\u00bb\u00ab\u203a\u2039\u22c5\u2219/~]|::?|[\uff5c\uff1a\u30fb])`;
const nameBefore = new RegExp(String.raw`(?:${nameMark}|[)\]\uff09\u3011])[\s\p{Ps}\p{Pi}"']*$`, "u");
const nameAfter = new RegExp(String.raw`^[\s\p{Pe}\p{Pf}"'.!?\u3002]*(?:${nameMark}|\s*[(\[\uff08\u3010])`, "u");
const nameParts = new RegExp(`${nameMark}|[()\\[\\]\uff08\uff09\u3010\u3011]`, "gu");

/** Whether `names` is empty or only names no longer than `words`, as a site's or a section's name beside a heading. */
const isShorterName = (names, words) => names.split(nameParts).every((name) => bareWords(name).length <= words.length);

/**
 * Whether the title is the heading, or the heading beside names that are no longer than it, as a site's name or a
 * section's is. A title that a short heading ("Home", "News") only ends with is kept, and so is one that holds the
 * heading within a longer phrase.
 */
function titleRepeats(title, heading) {
    // A title that long is no heading beside a name, and each place of the heading in it would be read to its ends.
    if (title.length > limits.longestTitle) return false;
    const words = bareWords(heading);
    if (!words) return false;
    const text = folded(title);
    for (let at = text.indexOf(words); at >= 0; at = text.indexOf(words, at + 1)) {
        const before = text.slice(0, at);
        const after = text.slice(at + words.length);
        const isApartBefore = !before.replace(edgeMarks, "") || nameBefore.test(before);
        const isApartAfter = !after.replace(edgeMarks, "") || nameAfter.test(after);
        if (isApartBefore && isApartAfter && isShorterName(before, words) && isShorterName(after, words)) return true;
    }
    return false;
}

/**
 * The title, and the blocks: headings that follow each other on consecutive lines, and so list items. A title that a
 * heading of the page repeats, as an article's first heading often does, is left to that heading, so that the text
 * holds it once and in its place.
 */
function readerText(title, blocks) {
    const isRepeated = blocks.some((block) => block.kind === "heading" && titleRepeats(title, block.text));
    let text = `${isRepeated ? "" : title}\n\n`;
    blocks.forEach((block, index) => {
        if (index > 0) text += isLine(block.kind) && block.kind === blocks[index - 1].kind ? "\n" : "\n\n";
        text += block.text;
    });
    return text.slice(0, limits.readerText);
}

function tableText(table, reader) {
    const rowText = (row) => [...row.cells].map((cell) => pageText(cell, reader)).join(" | ");
    return [...(table.rows || [])].map(rowText).join("\n");
}

const describeLink = (link, { textOf }) => ({ text: textOf(link).slice(0, limits.linkText), href: link.href });

/** A selection that touches a private field is dropped whole. */
function selectedText() {
    const selection = getSelection();
    const text = selection?.toString();
    if (!text) return null;
    const ends = [selection.anchorNode, selection.focusNode];
    if (ends.some((node) => elementOf(node)?.closest(privateFields))) return null;

    const fields = [...document.querySelectorAll(privateFields)];
    for (let index = 0; index < selection.rangeCount; index++) {
        const range = selection.getRangeAt(index);
        if (fields.some((field) => range.intersectsNode(field))) return null;
    }
    return text;
}

/** Never reads the control's value. */
function describeControl(control) {
    const type = (control.getAttribute("type") || control.tagName).toLowerCase();
    const name = control.getAttribute("name") || control.id;
    const wording =
        nonEditableText(control.labels?.[0]) ||
        control.getAttribute("aria-label") ||
        control.getAttribute("placeholder") ||
        name;
    const label = collapse(wording).slice(0, limits.formLabel);
    return { name, type, label, sensitive: sensitiveField.test(`${type} ${name} ${label}`.toLowerCase()) };
}

function describePage(reader) {
    const title = document.title || "";
    const blocks = readBlocks(reader);
    return {
        searchResults: null,
        title,
        url: location.href,
        author: articleMeta("author") || articleMeta("article:author") || articleMeta("og:article:author"),
        publishedAt: articleMeta("article:published_time") || articleMeta("date") || articleMeta("og:published_time"),
        headings: textsOf(blocks, ["heading"]).slice(0, limits.headings),
        paragraphs: textsOf(blocks, ["paragraph", "preformatted"]).slice(0, limits.paragraphs),
        lists: textsOf(blocks, ["listItem"]).slice(0, limits.listItems),
        tables: firstElements("table", limits.tables).map((table) => tableText(table, reader)),
        links: firstElements("a[href]", limits.links).map((link) => describeLink(link, reader)),
        metadata: {},
        readerText: readerText(title, blocks),
        selectedText: selectedText(),
        forms: firstElements("input, textarea, select", limits.formControls)
            .map(describeControl)
            .filter((control) => control.name),
    };
}

function describeResultPage({ status, results }) {
    const block = ({ title, source, snippet }, index) =>
        `Result ${index + 1}: ${title}\nSource: ${source}\nSearch snippet: ${snippet}`;
    return {
        searchResults: results,
        headings: results.map((result) => result.title),
        paragraphs: results.map((result) => result.snippet),
        links: results.map((result) => ({ text: result.title, href: result.url })),
        metadata: { "hwkx.pageKind": "searchResults", "hwkx.searchStatus": status },
        readerText: results.map(block).join("\n\n"),
    };
}

window.hwkxExtract = () => {
    if (isPaymentPage()) return null;
    const reader = createTextReader();
    const page = describePage({ ...reader, isAnnotation: createAnnotationTest() });
    const reading = readSearchResults(reader);
    return reading ? { ...page, ...describeResultPage(reading) } : page;
};
