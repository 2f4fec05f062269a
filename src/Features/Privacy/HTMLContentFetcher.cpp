#include "Features/Privacy/HTMLContentFetcher.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/Privacy/RequestPrivacy.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Harnwick::HTMLContentFetcher {

namespace {

/// Sites serve a phone their lightest pages.
constexpr auto userAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/18.0 Mobile/15E148 Safari/604.1";

constexpr std::pair<std::string_view, std::string_view> entities[] = {
    {"&nbsp;", " "},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
    // Last, so that "&amp;lt;" is decoded only once.
    {"&amp;", "&"},
};

/// Named entities that pages write often beside those above, which the text as shown reads as their characters.
constexpr std::pair<std::string_view, std::string_view> shownEntities[] = {
    {"&rsquo;", "\u2019"},  {"&lsquo;", "\u2018"},  {"&rdquo;", "\u201D"},  {"&ldquo;", "\u201C"},
    {"&laquo;", "\u00AB"},  {"&raquo;", "\u00BB"},  {"&mdash;", "\u2014"},  {"&ndash;", "\u2013"},
    {"&hellip;", "\u2026"}, {"&apos;", "'"},        {"&euro;", "\u20AC"},   {"&pound;", "\u00A3"},
    {"&copy;", "\u00A9"},   {"&shy;", ""},          {"&eacute;", "\u00E9"}, {"&egrave;", "\u00E8"},
    {"&aacute;", "\u00E1"}, {"&iacute;", "\u00ED"}, {"&oacute;", "\u00F3"}, {"&uacute;", "\u00FA"},
    {"&ntilde;", "\u00F1"}, {"&uuml;", "\u00FC"},   {"&ouml;", "\u00F6"},   {"&auml;", "\u00E4"},
    {"&szlig;", "\u00DF"},  {"&ccedil;", "\u00E7"},
};

/// The text with each numeric character reference ("&#8217;", "&#x2019;") as its character. A reference to no
/// character that a page may hold stays as it was written.
std::string withNumericReferences(std::string_view text) {
    std::string result;
    for (auto at = text.find("&#"); at != std::string_view::npos; at = text.find("&#")) {
        result.append(text.substr(0, at));
        text.remove_prefix(at);
        const bool isHex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
        std::size_t end = isHex ? 3 : 2;
        std::uint32_t value = 0;
        // At most eight digits, which no character needs more of, so that the value cannot overflow.
        for (; end < text.size() && end < (isHex ? 11U : 10U); ++end) {
            const auto digit = static_cast<unsigned char>(text[end]);
            if (std::isdigit(digit))
                value = value * (isHex ? 16 : 10) + (digit - '0');
            else if (isHex && std::isxdigit(digit))
                value = value * 16 + (std::tolower(digit) - 'a' + 10);
            else
                break;
        }
        const bool hasDigits = end > (isHex ? 3U : 2U);
        const bool isCharacter = value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (hasDigits && end < text.size() && text[end] == ';' && isCharacter) {
            Text::append(result, static_cast<char32_t>(value));
            text.remove_prefix(end + 1);
        } else {
            result.append(text.substr(0, 2));
            text.remove_prefix(2);
        }
    }
    return result.append(text);
}

/// Puts `replacement` in place of everything from `opening` to the nearest `closing`, in either letter case.
std::string withoutElements(std::string_view html, std::string_view opening, std::string_view closing,
                            std::string_view replacement = " ") {
    const std::string lowercased = Text::lowercasedASCII(html);
    std::string result;
    std::size_t position = 0;
    while (true) {
        const auto start = lowercased.find(opening, position);
        const auto end = lowercased.find(closing, start);
        if (end == std::string::npos)
            return result.append(html.substr(position));
        result.append(html.substr(position, start - position)).append(replacement);
        position = end + closing.size();
    }
}

/// The elements that a page shows within the line of the text around them, so that "H<sub>2</sub>O" reads "H2O", and
/// "wbr", which only lets a long word wrap.
constexpr std::array<std::string_view, 34> inlineElements = {
    "a",    "abbr",   "acronym", "b",   "bdi", "bdo",   "big",  "cite", "code", "data", "del",  "dfn",
    "em",   "font",   "i",       "ins", "kbd", "label", "mark", "nobr", "q",    "s",    "samp", "small",
    "span", "strike", "strong",  "sub", "sup", "time",  "tt",   "u",    "var",  "wbr"};

/// Whether the tag between `<` and `>` opens or closes an inline element.
bool isInlineTag(std::string_view tag) {
    if (tag.starts_with('/'))
        tag.remove_prefix(1);
    const auto nameEnd = std::ranges::find_if(tag, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    const auto name = Text::lowercasedASCII(std::string_view(tag.begin(), nameEnd));
    return std::ranges::find(inlineElements, name) != inlineElements.end();
}

std::string withoutTags(std::string_view html, bool joinsInline) {
    std::string result;
    while (true) {
        const auto start = html.find('<');
        const auto end = html.find('>', start);
        if (end == std::string_view::npos)
            return result.append(html);
        const bool isTag = end > start + 1;
        const auto tag = html.substr(start + 1, end - start - 1);
        result.append(html.substr(0, start)).append(!isTag ? "<>" : joinsInline && isInlineTag(tag) ? "" : " ");
        html.remove_prefix(end + 1);
    }
}

/// The document's title is not among what the page shows, but a page watched for changes has always read it, and
/// it has always read a space for every tag: a watch's fingerprint stays what it was.
std::string textOutsideTags(std::string_view html, std::size_t limit, bool isAsShown) {
    std::string text = withoutElements(html, "<script", "</script>");
    text = withoutElements(text, "<style", "</style>");
    text = withoutElements(text, "<noscript", "</noscript>");
    if (isAsShown) {
        text = withoutElements(text, "<title", "</title>");
        // A comment shows nothing, and parts no words.
        text = withoutElements(text, "<!--", "-->", "");
    }
    text = withoutTags(text, isAsShown);
    if (isAsShown) {
        text = withNumericReferences(text);
        for (const auto& [entity, character] : shownEntities)
            text = Text::replaceAll(text, entity, character);
    }
    for (const auto& [entity, character] : entities)
        text = Text::replaceAll(text, entity, character);
    return std::string(Text::prefix(Text::collapseWhitespace(text), limit));
}

bool isHTMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

/// Where the first tag `<name` (and not `<name…` of a longer name) at or after `from` begins in the lowercased page.
std::size_t findTag(std::string_view lowercased, std::string_view name, std::size_t from) {
    for (auto at = lowercased.find(name, from); at != std::string_view::npos; at = lowercased.find(name, at + 1)) {
        const auto after = at + name.size();
        if (after < lowercased.size() && (isHTMLSpace(lowercased[after]) || lowercased[after] == '>'))
            return at;
    }
    return std::string_view::npos;
}

/// The element's content: from the end of its opening tag at `at` to its closing tag, or to `end`.
std::string_view contentOf(std::string_view html, std::string_view lowercased, std::size_t at, std::string_view closing,
                           std::size_t end) {
    end = std::min(end, html.size());
    const auto tagEnd = html.substr(at, end - at).find('>');
    if (tagEnd == std::string_view::npos)
        return {};
    const auto start = at + tagEnd;
    const auto closed = lowercased.substr(start, end - start).find(closing);
    return html.substr(start + 1, (closed == std::string_view::npos ? end - start : closed) - 1);
}

/// The attributes of a tag, the text between its name and its ">", by name in small letters.
std::vector<std::pair<std::string, std::string>> attributesOf(std::string_view tag) {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t at = 0;
    const auto skipSpaces = [&] {
        while (at < tag.size() && (isHTMLSpace(tag[at]) || tag[at] == '/'))
            ++at;
    };
    while (skipSpaces(), at < tag.size()) {
        const auto nameStart = at;
        while (at < tag.size() && !isHTMLSpace(tag[at]) && tag[at] != '=' && tag[at] != '/')
            ++at;
        auto name = Text::lowercasedASCII(tag.substr(nameStart, at - nameStart));
        while (at < tag.size() && isHTMLSpace(tag[at]))
            ++at;
        std::string value;
        if (at < tag.size() && tag[at] == '=') {
            ++at;
            while (at < tag.size() && isHTMLSpace(tag[at]))
                ++at;
            if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
                const auto quote = tag[at++];
                const auto end = std::min(tag.find(quote, at), tag.size());
                value = tag.substr(at, end - at);
                at = end + 1;
            } else {
                const auto start = at;
                while (at < tag.size() && !isHTMLSpace(tag[at]))
                    ++at;
                value = tag.substr(start, at - start);
            }
        }
        attributes.emplace_back(std::move(name), std::move(value));
    }
    return attributes;
}

HTTPRequest pageRequest(URL url) {
    return {.url = std::move(url),
            .headers = {{"User-Agent", userAgent},
                        {std::string(RequestPrivacy::globalPrivacyControlHeader),
                         std::string(RequestPrivacy::globalPrivacyControlValue)}},
            .idleTimeout = 8s,
            // A body that drips for ever is neither silent nor large.
            .totalTimeout = 60s,
            .maximumBodySize = largestPage};
}

Task<HTTPResponse> send(HTTPRequest request) {
    try {
        co_return co_await PrivateHTTP::session().fetch(std::move(request));
    } catch (const HTTPError& error) {
        if (error.kind() == HTTPError::Kind::tooLarge)
            throw HarnwickError::extractionFailed();
        throw;
    }
}

Task<std::string> pageText(HTTPResponse response) {
    if (response.status < 200 || response.status >= 400)
        throw HarnwickError::extractionFailed();
    co_return co_await background([body = std::move(response.body)] { return Text::repaired(body); });
}

} // namespace

Task<std::string> fetchHTML(URL url) {
    co_return co_await pageText(co_await send(pageRequest(std::move(url))));
}

Task<std::string> fetchHTML(URL url, AddressCheck allows) {
    co_return (co_await fetchPage(std::move(url), std::move(allows))).html;
}

Task<FetchedPage> fetchPage(URL url, AddressCheck allows) {
    constexpr int maximumRedirects = 10;
    for (int redirects = 0; redirects <= maximumRedirects; ++redirects) {
        if (!co_await allows(url))
            throw HTTPError(HTTPError::Kind::addressRefused);
        auto request = pageRequest(url);
        // Each redirect is a new request, so that its address is checked before anything goes there.
        std::optional<URL> next;
        request.followsRedirect = [&next](const URL&, const URL& to) {
            next = to;
            return false;
        };
        request.allowsAddress = [](const IPAddress& address) { return address.isPublic(); };
        auto response = co_await send(std::move(request));
        if (!next) {
            auto [html, canonical] =
                co_await background([html = co_await pageText(std::move(response)), url]() mutable {
                    auto canonical = canonicalAddress(html, url);
                    return std::pair(std::move(html), std::move(canonical));
                });
            co_return FetchedPage{.url = std::move(url), .html = std::move(html), .canonical = std::move(canonical)};
        }
        url = std::move(*next);
    }
    throw HTTPError(HTTPError::Kind::tooManyRedirects);
}

Task<std::string> fetchVisibleText(URL url, std::size_t limit) {
    std::string html = co_await fetchHTML(std::move(url));
    co_return co_await background([html = std::move(html), limit] { return stripTags(html, limit); });
}

std::optional<URL> canonicalAddress(std::string_view html, const URL& page) {
    const auto lowercased = Text::lowercasedASCII(html);
    const auto headEnd = std::min(lowercased.find("</head"), lowercased.find("<body"));
    std::string head = withoutElements(std::string_view(html).substr(0, std::min(headEnd, html.size())), "<!--", "-->");
    head = withoutElements(head, "<script", "</script>");
    head = withoutElements(head, "<noscript", "</noscript>");
    head = withoutElements(head, "<template", "</template>");
    const auto lowercasedHead = Text::lowercasedASCII(head);
    for (auto at = lowercasedHead.find("<link"); at != std::string::npos; at = lowercasedHead.find("<link", at + 1)) {
        const auto start = at + 5;
        if (start >= head.size() || !(isHTMLSpace(head[start]) || head[start] == '/'))
            continue;
        const auto end = head.find('>', start);
        if (end == std::string::npos)
            break;
        std::string rel;
        std::string href;
        for (auto& [name, value] : attributesOf(std::string_view(head).substr(start, end - start))) {
            if (name == "rel" && rel.empty())
                rel = Text::lowercasedASCII(value);
            else if (name == "href" && href.empty())
                href = std::move(value);
        }
        const auto tokens = Text::words(rel);
        if (std::ranges::find(tokens, "canonical") == tokens.end())
            continue;
        href = withNumericReferences(href);
        for (const auto& [entity, character] : entities)
            href = Text::replaceAll(href, entity, character);
        const auto reference = Text::trim(href);
        const auto resolved = reference.empty() ? std::nullopt : page.resolve(reference);
        if (resolved && (resolved->scheme() == "https" || resolved->scheme() == "http"))
            return resolved;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string stripTags(std::string_view html, std::size_t limit) {
    return textOutsideTags(html, limit, false);
}

std::string visibleText(std::string_view html, std::size_t limit) {
    return textOutsideTags(html, limit, true);
}

Opening openingOf(std::string_view html, std::size_t limit) {
    // Without what no reader sees, as the text as shown leaves it out, in one pass over a page of megabytes.
    constexpr std::pair<std::string_view, std::string_view> hidden[] = {{"<script", "</script>"},
                                                                        {"<style", "</style>"},
                                                                        {"<noscript", "</noscript>"},
                                                                        {"<template", "</template>"},
                                                                        {"<!--", "-->"}};
    const auto original = Text::lowercasedASCII(html);
    std::string page;
    std::string lowercased;
    // An element that is not closed once is not closed later either: it is not looked for again.
    std::array<bool, std::size(hidden)> isUnclosed{};
    for (std::size_t at = 0; at < html.size();) {
        const auto tag = std::min(original.find('<', at), html.size());
        page.append(html.substr(at, tag - at));
        lowercased.append(std::string_view(original).substr(at, tag - at));
        if (tag == html.size())
            break;
        const auto element = std::ranges::find_if(
            hidden, [&](const auto& each) { return std::string_view(original).substr(tag).starts_with(each.first); });
        const auto index = static_cast<std::size_t>(element - std::begin(hidden));
        const bool isHidden = element != std::end(hidden) && !isUnclosed[index];
        const auto end = isHidden ? original.find(element->second, tag) : std::string::npos;
        if (isHidden && end == std::string::npos)
            isUnclosed[index] = true;
        if (end == std::string::npos) {
            page.push_back('<');
            lowercased.push_back('<');
            at = tag + 1;
            continue;
        }
        page.push_back(' ');
        lowercased.push_back(' ');
        at = end + element->second.size();
    }
    Opening opening;
    auto from = lowercased.find("<body");
    from = from == std::string::npos ? 0 : from;
    std::optional<std::size_t> headingEnd;
    if (const auto heading = findTag(lowercased, "<h1", from); heading != std::string::npos) {
        const auto content = contentOf(page, lowercased, heading, "</h1", page.size());
        opening.heading = visibleText(content, limit);
        from = heading + 1;
        headingEnd = content.empty() ? from : static_cast<std::size_t>(content.data() - page.data()) + content.size();
    }
    std::string paragraphs;
    // The first paragraphs say how an article opens; a page of empty ones would only cost time.
    constexpr int mostParagraphs = 100;
    auto at = findTag(lowercased, "<p", from);
    for (int count = 0; at != std::string::npos && count < mostParagraphs && !Text::isLongerThan(paragraphs, limit);
         ++count) {
        // A paragraph that is not closed ends where the next begins.
        const auto next = findTag(lowercased, "<p", at + 1);
        const auto text = visibleText(contentOf(page, lowercased, at, "</p", next), limit);
        if (!text.empty() && !paragraphs.empty())
            paragraphs += ' ';
        paragraphs += text;
        at = next;
    }
    // A page that sets its text in other elements than paragraphs: what follows its heading.
    if (paragraphs.empty() && headingEnd)
        paragraphs = visibleText(std::string_view(page).substr(*headingEnd), limit);
    opening.paragraphs = std::string(Text::trim(Text::prefix(paragraphs, limit)));
    return opening;
}

} // namespace Harnwick::HTMLContentFetcher
