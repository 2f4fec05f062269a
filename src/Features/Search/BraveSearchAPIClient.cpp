#include "Features/Search/BraveSearchAPIClient.h"

#include "Platform/JSON/JSON.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::BraveSearchAPIClient {
namespace {

[[noreturn]] void failAsMalformed() {
    throw Failure(tr("Brave Search returned a response Veltrose could not read."));
}

/// The member at `path`. Any may be absent, but one of another type spoils the whole answer.
template <typename T = std::string>
std::optional<T> field(const JSON& object, std::initializer_list<std::string_view> path) {
    const JSON* value = &object;
    for (const auto key : path) {
        if (!value->is_object() && !value->is_null())
            failAsMalformed();
        value = &memberOf(*value, key);
    }
    auto result = fromJSON<T>(*value);
    if (!result && !value->is_null())
        failAsMalformed();
    return result;
}

template <typename T>
std::vector<T> list(const JSON& object, std::initializer_list<std::string_view> path) {
    return field<std::vector<T>>(object, path).value_or(std::vector<T>());
}

std::string strip(std::string_view markup) {
    static const Regex tag("<[^>]+>");
    constexpr std::pair<std::string_view, std::string_view> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
        {"&#39;", "'"}, {"&#x27;", "'"}, {"&nbsp;", " "}};
    auto text = tag.replace(markup, "");
    for (const auto& [entity, character] : entities)
        text = Text::replaceAll(text, entity, character);
    return Text::collapseWhitespace(text);
}

std::optional<URL> webAddress(const JSON& entry) {
    const auto url = URL::parse(field(entry, {"url"}).value_or(""));
    return url && url->isWeb() ? url : std::nullopt;
}

std::string hostName(const JSON& entry, const URL& url) {
    return field(entry, {"meta_url", "hostname"}).value_or(url.host());
}

std::optional<Date> publicationDate(const JSON& entry) {
    const auto text = field(entry, {"page_age"}).value_or("");
    const auto date = Calendar::fromISO8601(text);
    return date ? date : Calendar::fromISO8601(text + "Z");
}

void addResult(VeltroseSearchResponse& response, const JSON& entry, VeltroseSearchResult::Kind kind) {
    const auto url = webAddress(entry);
    if (!url)
        return;
    const std::string site(Host::withoutWWW(hostName(entry, *url)));
    auto extraSnippets = list<std::string>(entry, {"extra_snippets"});
    std::ranges::transform(extraSnippets, extraSnippets.begin(), strip);
    std::erase(extraSnippets, "");
    response.add({.title = strip(field(entry, {"title"}).value_or(site)),
                  .url = *url,
                  .snippet = strip(field(entry, {"description"}).value_or("")),
                  .extraSnippets = std::move(extraSnippets),
                  .age = field(entry, {"age"}),
                  .publishedAt = publicationDate(entry),
                  .siteName = field(entry, {"profile", "name"}).value_or(site),
                  .kind = kind});
}

void addQuestion(VeltroseSearchResponse& response, const JSON& entry) {
    const auto question = field(entry, {"question"});
    const auto answer = field(entry, {"answer"});
    if (const auto url = webAddress(entry); question && answer && url)
        response.faq.push_back({strip(*question), strip(*answer), *url, hostName(entry, *url)});
}

void checkStatus(int status) {
    if (status == 401 || status == 403)
        throw Failure(tr("Brave Search rejected the API key. Check it in Settings ▸ Search ▸ Veltrose Search."));
    if (status == 429)
        throw Failure(tr("Brave Search is rate-limiting this key; results fall back to DuckDuckGo for now."));
    if (status != 200)
        throw Failure(tr("Brave Search answered with status {}.", status));
}

} // namespace

HTTPRequest request(std::string_view query, std::string_view key, SearchFreshness freshness,
                    const SearchRegion& region) {
    std::vector<QueryItem> items = {{"q", std::string(query)},
                                    {"count", "20"},
                                    {"extra_snippets", "true"},
                                    {"text_decorations", "false"},
                                    {"safesearch", "moderate"}};
    if (const auto period = periodLetter(freshness))
        items.push_back({"freshness", "p" + *period});
    if (!region.braveCountry.empty())
        items.push_back({"country", std::string(region.braveCountry)});
    return {.url = URL(fmt::format("https://{}/res/v1/web/search?{}", host, Query::build(items))),
            .headers = {{"Accept", "application/json"},
                        {"Accept-Encoding", "gzip"},
                        {"X-Subscription-Token", std::string(key)},
                        {"User-Agent", "Veltrose/1 (search)"}},
            .totalTimeout = 20s};
}

VeltroseSearchResponse response(std::string_view query, const HTTPResponse& answer) {
    checkStatus(answer.status);
    const auto payload = parseJSON(answer.body);
    if (!payload || !payload->is_object())
        failAsMalformed();

    VeltroseSearchResponse response{.query = field(*payload, {"query", "original"}).value_or(std::string(query)),
                                    .backend = VeltroseSearchBackend::braveAPI};
    for (const auto& entry : list<JSON>(*payload, {"web", "results"}))
        addResult(response, entry, VeltroseSearchResult::Kind::web);
    for (const auto& entry : list<JSON>(*payload, {"discussions", "results"}))
        addResult(response, entry, VeltroseSearchResult::Kind::discussion);
    for (const auto& entry : list<JSON>(*payload, {"faq", "results"}))
        addQuestion(response, entry);
    const auto altered = field(*payload, {"query", "altered"}).value_or("");
    if (!altered.empty() && !Text::equalsIgnoringCase(altered, query))
        response.note = tr("Showing results for “{}”.", altered);
    return response;
}

} // namespace Harnwick::BraveSearchAPIClient
