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

/**
 * A text folded as Unicode's full case folding does ("Gießen" and "GIESSEN" alike), without accents, direction marks
 * or an entity that the page wrote twice ("&amp;amp;").
 */
const folded = (text) =>
    collapse(text.replace(/&amp;/g, "&"))
        .normalize("NFKD")
        .replace(/[\p{Mn}\p{Cf}]/gu, "")
        .replace(/[\u2018\u2019\u02bc]/gu, "'")
        .toUpperCase()
        .toLowerCase();

const wordSegmenter = new Intl.Segmenter(undefined, { granularity: "word" });

/** A text's words as Unicode parts them, folded: no mark, quote, symbol or emoji between them counts. */
const wordsOf = (text) =>
    [...wordSegmenter.segment(folded(text))].filter((part) => part.isWordLike).map((part) => part.segment);

const maximumNames = 200;
/** A host's name in a title is no more words than this: "Villanueva de la Serena". */
const longestHostInWords = 8;
const longestName = 80;

/**
 * The names that the page gives its site and its sections: in its metadata, in the links to its front page, and in
 * those of its navigation and breadcrumbs. Each is a list of words.
 */
function siteNames() {
    const names = ["og:site_name", "application-name", "apple-mobile-web-app-title"].map(articleMeta);
    const navigation = [
        "a[rel~=home]",
        "header a[href]",
        "nav a[href]",
        "[role=navigation] a[href]",
        "[class*=breadcrumb i] a[href]",
        "[aria-label*=breadcrumb i] a[href]",
    ].join(", ");
    const isFrontPage = (link) => {
        try {
            const url = new URL(link.href);
            return url.host === location.host && url.pathname === "/";
        } catch {
            return false;
        }
    };
    const links = [...document.querySelectorAll(navigation), ...firstElements("a[href]", limits.links).filter(isFrontPage)];
    for (const link of links.slice(0, maximumNames)) {
        names.push(collapse(link.textContent), link.getAttribute("title"), link.querySelector("img[alt]")?.alt);
    }
    const kept = names.filter((name) => name && name.length <= longestName);
    // "Le Monde.fr" names the site that a title calls "Le Monde".
    const withoutDomain = kept.map((name) => name.replace(/\.\p{L}{2,6}$/u, ""));
    return [...kept, ...withoutDomain].map(wordsOf);
}

/**
 * The host's names as words run together: "diariodelsur" for www.diariodelsur.es, "giessenerallgemeine" for
 * www.giessener-allgemeine.de, whose hyphens stand for spaces or for nothing, and the whole host.
 */
function hostNames() {
    const labels = location.hostname
        .toLowerCase()
        .split(".")
        .filter((label) => label && label !== "www")
        .map((label) => label.replace(/-/g, ""));
    return new Set([...labels.slice(0, -1), labels.join("")]);
}

const isSameWords = (words, from, name) => name.length > 0 && name.every((word, index) => words[from + index] === word);

/** Whether `words` from `from` to `to` are one site's or section's name after another and nothing else. */
function isOnlyNames(words, from, to, names, hosts) {
    const reaches = [true];
    for (let at = from; at < to; at++) {
        if (!reaches[at - from]) continue;
        for (const name of names) {
            if (at + name.length <= to && isSameWords(words, at, name)) reaches[at + name.length - from] = true;
        }
        let joined = "";
        for (let end = at + 1; end <= Math.min(to, at + longestHostInWords); end++) {
            joined += words[end - 1];
            if (hosts.has(joined)) reaches[end - from] = true;
        }
    }
    return reaches[to - from] === true;
}

/**
 * Whether the title says nothing but the heading and the names of its site or section, word for word: such a title
 * is left to the heading. A title with a word of its own ("The market: what to buy" over "The market") is kept, and
 * so is one that a short heading ("News") only ends with.
 */
function titleRepeats(title, heading, names, hosts) {
    // A title that long is no heading beside a name, and each place of the heading in it would be read to its ends.
    if (title.length > limits.longestTitle) return false;
    const words = wordsOf(heading);
    if (words.length === 0) return false;
    const titleWords = wordsOf(title);
    for (let at = 0; at + words.length <= titleWords.length; at++) {
        if (!isSameWords(titleWords, at, words)) continue;
        const end = at + words.length;
        if (isOnlyNames(titleWords, 0, at, names, hosts) && isOnlyNames(titleWords, end, titleWords.length, names, hosts))
            return true;
    }
    return false;
}

/**
 * The title, and the blocks: headings that follow each other on consecutive lines, and so list items. A title that a
 * heading of the page repeats, as an article's first heading often does, is left to that heading, so that the text
 * holds it once and in its place.
 */
function readerText(title, blocks) {
    const headings = blocks.filter((block) => block.kind === "heading");
    const names = headings.length > 0 ? siteNames() : [];
    const hosts = hostNames();
    const isRepeated = headings.some((block) => titleRepeats(title, block.text, names, hosts));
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
