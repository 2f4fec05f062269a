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
    readerText: 100000,
    formControls: 40,
    formLabel: 80,
};

const noisy = /nav|footer|header|cookie|banner|sidebar|promo|ads?|subscribe|modal|popup/i;
const sensitiveField = /password|hidden|cc-|card|ssn|social|cvv|cvc|pin|iban|routing|account|medical|otp/;

const firstElements = (selector, count) => Array.prototype.slice.call(document.querySelectorAll(selector), 0, count);

/** The first `count` non-empty texts that `read` gives for the matching elements; the rest are never read. */
function firstTexts(selector, count, read) {
    const texts = [];
    for (const element of document.querySelectorAll(selector)) {
        const text = read(element);
        if (text && texts.push(text) === count) break;
    }
    return texts;
}

function articleMeta(key) {
    const meta = document.querySelector(`meta[name="${key}"], meta[property="${key}"]`);
    return meta?.getAttribute("content")?.slice(0, limits.metaValue) || null;
}

function paragraphText(paragraph, { textOf }) {
    if (paragraph.closest("nav, footer, aside")) return "";
    if (noisy.test((paragraph.getAttribute("class") || "") + paragraph.id)) return "";
    const text = textOf(paragraph);
    return text.length > limits.longestIgnoredParagraph ? text : "";
}

/** A document without paragraphs, such as a standard in plain text, is read from its preformatted blocks. */
function readParagraphs(reader) {
    const read = (selector) => firstTexts(selector, limits.paragraphs, (element) => paragraphText(element, reader));
    const paragraphs = read("p");
    return paragraphs.length > 0 ? paragraphs : read("pre");
}

function tableText(table, { textOf }) {
    const rowText = (row) => [...row.cells].map((cell) => textOf(cell)).join(" | ");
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
    const headings = firstTexts("h1, h2, h3", limits.headings, reader.textOf);
    const paragraphs = readParagraphs(reader);
    const lists = firstTexts("article li, main li", limits.listItems, reader.textOf);
    const readerParts = [title, headings.join("\n"), paragraphs.join("\n\n"), lists.join("\n")];
    return {
        searchResults: null,
        title,
        url: location.href,
        author: articleMeta("author") || articleMeta("article:author") || articleMeta("og:article:author"),
        publishedAt: articleMeta("article:published_time") || articleMeta("date") || articleMeta("og:published_time"),
        headings,
        paragraphs,
        lists,
        tables: firstElements("table", limits.tables).map((table) => tableText(table, reader)),
        links: firstElements("a[href]", limits.links).map((link) => describeLink(link, reader)),
        metadata: {},
        readerText: readerParts.join("\n\n").slice(0, limits.readerText),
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
    const page = describePage(reader);
    const reading = readSearchResults(reader);
    return reading ? { ...page, ...describeResultPage(reading) } : page;
};
