#include "Features/Privacy/HTMLContentFetcher.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/Privacy/RequestPrivacy.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <vector>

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

/// A piece of a page: a run of text, or a tag.
struct Piece {
    std::size_t begin;
    std::size_t end;
    /// The tag's name in small letters; empty for text.
    std::string name = {};
    bool isClosing = false;
    /// An element that a reading view leaves out with what it holds.
    bool isBoilerplate = false;
    /// Written as closing itself ("<br/>").
    bool isVoid = false;
};

/// Elements whose content is no markup, and which no reader sees as text.
bool isRawText(std::string_view name) {
    constexpr std::array<std::string_view, 8> names = {"script",   "style", "noscript", "template",
                                                       "textarea", "title", "xmp",      "iframe"};
    return std::ranges::find(names, name) != names.end();
}

bool isVoidElement(std::string_view name) {
    constexpr std::array<std::string_view, 14> names = {"area",  "base", "br",   "col",    "embed", "hr",  "img",
                                                        "input", "link", "meta", "source", "track", "wbr", "param"};
    return std::ranges::find(names, name) != names.end();
}

/// Whether a reading view leaves the element out: by what it is (a site's header, a menu, a player, a form), by
/// its landmark role, because the page hides it, or because a word of its classes or its id says what it is
/// ("ad-slot", "newsletter-signup", "c-share-bar").
bool isBoilerplate(std::string_view name, std::string_view attributes) {
    constexpr std::array<std::string_view, 28> elements = {"header",        "nav",           "footer",
                                                           "aside",         "form",          "button",
                                                           "select",        "video",         "audio",
                                                           "svg",           "canvas",        "figure",
                                                           "dialog",        "menu",          "object",
                                                           "embed",         "amp-ad",        "amp-embed",
                                                           "amp-video",     "amp-audio",     "amp-iframe",
                                                           "amp-sidebar",   "amp-consent",   "amp-social-share",
                                                           "amp-analytics", "amp-sticky-ad", "amp-user-notification",
                                                           "amp-geo"};
    if (std::ranges::find(elements, name) != elements.end())
        return true;
    constexpr std::array<std::string_view, 10> roles = {"navigation", "banner", "contentinfo", "complementary",
                                                        "search",     "dialog", "alertdialog", "menu",
                                                        "menubar",    "toolbar"};
    constexpr std::array<std::string_view, 38> words = {
        "ad",      "ads",     "advert",     "advertisement", "advertising",  "sponsor",    "sponsored",
        "promo",   "banner",  "newsletter", "subscribe",     "subscription", "paywall",    "share",
        "sharing", "social",  "related",    "recommended",   "comments",     "comment",    "cookie",
        "cookies", "consent", "player",     "listen",        "nav",          "navigation", "menu",
        "header",  "footer",  "sidebar",    "breadcrumb",    "breadcrumbs",  "masthead",   "toolbar",
        "popup",   "modal",   "outbrain"};
    for (const auto& [attribute, value] : attributesOf(attributes)) {
        if (attribute == "hidden" || (attribute == "aria-hidden" && Text::equalsIgnoringASCIICase(value, "true")))
            return true;
        const auto lowered = Text::lowercasedASCII(value);
        if (attribute == "role" && std::ranges::find(roles, Text::trim(lowered)) != roles.end())
            return true;
        if (attribute != "class" && attribute != "id")
            continue;
        const auto isBreak = [](char32_t c) { return !Text::isAlphanumeric(c); };
        for (const auto word : Text::words(lowered, isBreak)) {
            if (std::ranges::find(words, word) != words.end())
                return true;
        }
    }
    return false;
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

std::string articleText(std::string_view html, std::size_t limit) {
    const auto lowercased = Text::lowercasedASCII(html);
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < html.size();) {
        const auto opening = lowercased.find('<', at);
        if (opening != at) {
            pieces.push_back({.begin = at, .end = std::min(opening, html.size())});
            if (opening == std::string::npos)
                break;
        }
        // A comment, an unfinished tag or an element of raw text that is never closed hides the rest, as it does
        // in a browser.
        if (std::string_view(lowercased).substr(opening).starts_with("<!--")) {
            const auto end = lowercased.find("-->", opening + 4);
            if (end == std::string::npos)
                break;
            at = end + 3;
            continue;
        }
        const bool isClosing = opening + 1 < html.size() && html[opening + 1] == '/';
        const auto nameStart = opening + (isClosing ? 2 : 1);
        auto nameEnd = nameStart;
        while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) ||
                                         html[nameEnd] == '-' || html[nameEnd] == ':'))
            ++nameEnd;
        if (nameEnd == nameStart) {
            pieces.push_back({.begin = opening, .end = opening + 1});
            at = opening + 1;
            continue;
        }
        const auto end = lowercased.find('>', nameEnd);
        if (end == std::string::npos)
            break;
        auto name = lowercased.substr(nameStart, nameEnd - nameStart);
        if (!isClosing && isRawText(name)) {
            const auto closing = lowercased.find("</" + name, end);
            const auto closingEnd = closing == std::string::npos ? closing : lowercased.find('>', closing);
            if (closingEnd == std::string::npos)
                break;
            at = closingEnd + 1;
            continue;
        }
        const auto attributes = std::string_view(html).substr(nameEnd, end - nameEnd);
        pieces.push_back({.begin = opening,
                          .end = end + 1,
                          .name = std::move(name),
                          .isClosing = isClosing,
                          .isBoilerplate = !isClosing &&
                                           isBoilerplate(lowercased.substr(nameStart, nameEnd - nameStart), attributes),
                          .isVoid = !isClosing && attributes.ends_with('/')});
        at = end + 1;
    }
    // Each element's end tag, as the nearest open element of its name takes it.
    std::vector<std::optional<std::size_t>> closedAt(pieces.size());
    std::unordered_map<std::string_view, std::vector<std::size_t>> open;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const auto& piece = pieces[index];
        if (piece.name.empty() || piece.isVoid || isVoidElement(piece.name))
            continue;
        auto& stack = open[piece.name];
        if (!piece.isClosing) {
            stack.push_back(index);
        } else if (!stack.empty()) {
            closedAt[stack.back()] = index;
            stack.pop_back();
        }
    }
    // What is left out, and how much text is kept before each piece.
    std::vector<bool> isLeftOut(pieces.size());
    std::vector<std::size_t> keptBefore(pieces.size() + 1);
    std::size_t leftOutTo = 0;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const auto& piece = pieces[index];
        if (piece.isBoilerplate && closedAt[index])
            leftOutTo = std::max(leftOutTo, *closedAt[index] + 1);
        isLeftOut[index] = index < leftOutTo;
        const bool isKeptText = piece.name.empty() && !isLeftOut[index];
        keptBefore[index + 1] = keptBefore[index] + (isKeptText ? piece.end - piece.begin : 0);
    }
    const auto longest = [&](std::string_view name) -> std::optional<std::pair<std::size_t, std::size_t>> {
        std::optional<std::pair<std::size_t, std::size_t>> found;
        std::size_t most = 0;
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            if (pieces[index].name != name || pieces[index].isClosing || !closedAt[index] || isLeftOut[index])
                continue;
            const auto length = keptBefore[*closedAt[index]] - keptBefore[index];
            if (length > most) {
                most = length;
                found = {index, *closedAt[index]};
            }
        }
        return found;
    };
    const auto [from, to] =
        longest("article").value_or(longest("main").value_or(std::pair{std::size_t{0}, pieces.size()}));
    std::string kept;
    for (auto index = from; index < to && index < pieces.size(); ++index) {
        if (!isLeftOut[index])
            kept.append(html.substr(pieces[index].begin, pieces[index].end - pieces[index].begin));
    }
    // A cut at the limit can fall just after a space.
    return std::string(Text::trimEnd(visibleText(kept, limit)));
}

} // namespace Harnwick::HTMLContentFetcher
