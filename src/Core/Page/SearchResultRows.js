/* exported readSearchResults */

const rowLimits = { rows: 12, title: 240, source: 120 };

function parseURL(address) {
    try {
        return new URL(address, location.href);
    } catch {
        return null;
    }
}

const isWebURL = (url) => url !== null && (url.protocol === "https:" || url.protocol === "http:");

const resultRow = (title, url, snippet, source) => ({
    title: title.slice(0, rowLimits.title),
    url,
    snippet,
    source: source.slice(0, rowLimits.source),
});

const readingOf = (results) => ({ status: results.length > 0 ? "results" : "empty", results });

const google = {
    host: /(?:^|\.)google\.(?:com|cat|[a-z]{2}|com?\.[a-z]{2})$/,
    adClickHost: /(?:^|\.)(?:googleadservices\.com|googlesyndication\.com|doubleclick\.net)$/,
    blockNotice: /our systems have detected unusual traffic|before you continue to google/i,
    blockProbeLength: 12000,
    // A card that shows only a community, a count and an age. Each repetition starts at its own dot, so that a
    // hostile snippet cannot make the match backtrack exponentially.
    forumCard: /^[^·]+(?:·[^·]+)*·\s*\d+\+?\s*(?:comments?|posts?|replies|views|likes)(?:\s*·.*)?$/i,
    headings: 'h3, [role="heading"][aria-level="3"]',
    notOrganic: '[data-subtree="aimc"], nav, footer, [role="dialog"]',
    advertisements: "#tads, #bottomads, [data-text-ad], [data-ad-slot]",
    cardBoundary: 'body, main, #search, #rso, [role="main"]',
    notSnippet: 'a, button, nav, footer, aside, h1, h2, h3, [role="button"], [role="heading"]',
    cardLevels: 10,
    cardLength: 5000,
    shortestSnippet: 30,
    longestSnippet: 1200,
};

/** Where a result link leads, seen through the engine's own redirect; null for advertisements and its own pages. */
function googleResultURL(anchor) {
    let url = parseURL(anchor.getAttribute("href"));
    if (!isWebURL(url) || google.adClickHost.test(url.hostname)) return null;
    if (google.host.test(url.hostname)) {
        if (url.pathname !== "/url" && url.pathname !== "/goto") return null;
        const target = url.searchParams.get("q") || url.searchParams.get("url") || "";
        if (/^https?:\/\//i.test(target)) url = parseURL(target);
    }
    if (url) url.hash = "";
    return url;
}

function googleCandidates({ visible }) {
    return [...document.querySelectorAll(google.headings)]
        .filter((heading) => visible(heading) && !heading.closest(google.notOrganic))
        .map((heading) => {
            const anchor = heading.closest("a[href]") || heading.querySelector("a[href]");
            return { heading, anchor, url: anchor && googleResultURL(anchor) };
        })
        .filter((candidate) => candidate.url);
}

/** The largest element around a result link that still belongs to that result alone. */
function googleCard(anchor, candidates) {
    let card = anchor;
    for (let level = 0; level < google.cardLevels; level++) {
        const parent = card.parentElement;
        if (!parent || parent.matches(google.cardBoundary)) break;
        if (candidates.some((other) => other.anchor !== anchor && parent.contains(other.heading))) break;
        if ((parent.innerText || "").length > google.cardLength) break;
        card = parent;
    }
    return card;
}

function googleRow({ heading, anchor, url }, candidates, { textOf }) {
    const title = textOf(heading);
    if (!title) return null;
    const card = googleCard(anchor, candidates);
    if (card.closest(google.advertisements)) return null;
    if (/^(?:sponsored|advertisement)\b/i.test((card.innerText || "").trim())) return null;

    const byline = textOf(anchor).replace(title, "").trim();
    const description = textOf(card, (parent) => parent.closest(google.notSnippet));
    const snippet = (description || byline).slice(0, google.longestSnippet);
    if (snippet.length < google.shortestSnippet || google.forumCard.test(snippet)) return null;
    return resultRow(title, url.href, snippet, byline || url.hostname);
}

function extractGoogleResults(reader) {
    const blocked = { status: "blocked", results: [] };
    if (!google.host.test(location.hostname)) return null;
    if (location.hostname.startsWith("consent.") || location.pathname.startsWith("/sorry")) return blocked;
    if (location.pathname !== "/search") return null;
    if (google.blockNotice.test((document.body?.innerText || "").slice(0, google.blockProbeLength))) return blocked;

    const candidates = googleCandidates(reader);
    const rows = new Map();
    for (const candidate of candidates) {
        if (rows.size === rowLimits.rows) break;
        const row = !rows.has(candidate.url.href) && googleRow(candidate, candidates, reader);
        if (row) rows.set(row.url, row);
    }
    return readingOf([...rows.values()]);
}

const duckDuckGo = {
    host: /(?:^|\.)duckduckgo\.com$/,
    results: '.result, .results_links, article[data-testid="result"]',
    advertisements: ".result--ad",
    titleLink: 'a.result__a, h2 a, a[data-testid="result-title-a"]',
    snippet: '.result__snippet, [data-result="snippet"], [data-testid="result-snippet"]',
    longestSnippet: 400,
};

function duckDuckGoRow(node, { textOf }) {
    if (node.closest(duckDuckGo.advertisements)) return null;
    const link = node.querySelector(duckDuckGo.titleLink);
    if (!link || typeof link.href !== "string" || !link.href) return null;
    // Reading the parameter decodes it. Decoding again would turn an escaped "&" or "/" into another address.
    const address = parseURL(link.href)?.searchParams.get("uddg") || link.href;
    const title = textOf(link);
    if (!/^https?:/.test(address) || !title) return null;

    const description = node.querySelector(duckDuckGo.snippet);
    const snippet = description ? textOf(description).slice(0, duckDuckGo.longestSnippet) : "";
    return resultRow(title, address, snippet, parseURL(address)?.hostname ?? "");
}

function extractDuckDuckGoResults(reader) {
    if (!duckDuckGo.host.test(location.hostname)) return null;
    const nodes = [...document.querySelectorAll(duckDuckGo.results)];
    if (nodes.length === 0) return null;
    const rows = nodes.map((node) => duckDuckGoRow(node, reader)).filter(Boolean);
    return readingOf(rows.slice(0, rowLimits.rows));
}

/** The status and the organic rows of a search engine's result page; null on any other page. */
const readSearchResults = (reader) => extractGoogleResults(reader) || extractDuckDuckGoResults(reader);
