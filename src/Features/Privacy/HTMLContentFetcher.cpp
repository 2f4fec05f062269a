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

/// Puts a space in place of everything from `opening` to the nearest `closing`, in either letter case.
std::string withoutElements(std::string_view html, std::string_view opening, std::string_view closing) {
    const std::string lowercased = Text::lowercasedASCII(html);
    std::string result;
    std::size_t position = 0;
    while (true) {
        const auto start = lowercased.find(opening, position);
        const auto end = lowercased.find(closing, start);
        if (end == std::string::npos)
            return result.append(html.substr(position));
        result.append(html.substr(position, start - position)).push_back(' ');
        position = end + closing.size();
    }
}

/// The elements that a page shows within the line of the text around them, so that "H<sub>2</sub>O" reads "H2O".
constexpr std::array<std::string_view, 26> inlineElements = {
    "a",   "abbr", "b",    "bdi", "bdo", "cite", "code",  "data", "del",    "dfn", "em",  "font", "i",
    "ins", "kbd",  "mark", "q",   "s",   "samp", "small", "span", "strong", "sub", "sup", "time", "u"};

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
    if (isAsShown)
        text = withoutElements(text, "<title", "</title>");
    text = withoutTags(text, isAsShown);
    for (const auto& [entity, character] : entities)
        text = Text::replaceAll(text, entity, character);
    return std::string(Text::prefix(Text::collapseWhitespace(text), limit));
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
        if (!next)
            co_return FetchedPage{.url = std::move(url), .html = co_await pageText(std::move(response))};
        url = std::move(*next);
    }
    throw HTTPError(HTTPError::Kind::tooManyRedirects);
}

Task<std::string> fetchVisibleText(URL url, std::size_t limit) {
    std::string html = co_await fetchHTML(std::move(url));
    co_return co_await background([html = std::move(html), limit] { return stripTags(html, limit); });
}

std::string stripTags(std::string_view html, std::size_t limit) {
    return textOutsideTags(html, limit, false);
}

std::string visibleText(std::string_view html, std::size_t limit) {
    return textOutsideTags(html, limit, true);
}

} // namespace Harnwick::HTMLContentFetcher
