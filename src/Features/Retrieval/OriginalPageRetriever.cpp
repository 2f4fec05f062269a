#include "Features/Retrieval/OriginalPageRetriever.h"

#include "Features/FilterRules/KnownHosts.h"
#include "Features/Grounding/EvidenceAnswer.h"
#include "Features/Grounding/Wording.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/RewritePolicy.h"
#include "Features/Retrieval/OriginalHTMLReader.h"
#include "Features/Retrieval/OriginalPagePolicy.h"
#include "Platform/Async/Concurrent.h"
#include "Platform/HTTP/HTTP.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

using Failure = OriginalPageRetriever::Failure;

constexpr std::size_t mostCandidates = 3;
constexpr int mostRedirects = 3;
constexpr std::uint64_t largestPage = 2'000'000;
constexpr Duration idleLimit = 8s;
constexpr Duration totalLimit = 12s;

HTTPRequest requestFor(URL url) {
    return {
        .url = std::move(url),
        .headers = {{"Accept", "text/html,application/xhtml+xml"}, {"User-Agent", "Veltrose-SourceReader/1"}},
        .idleTimeout = idleLimit,
        .maximumBodySize = largestPage,
        // A name may resolve to something else now than when it was checked.
        .allowsAddress = &IPAddress::isPublic,
    };
}

std::optional<URL> redirectTarget(const HTTPResponse& response) {
    const auto location = response.header("Location");
    return location && response.status / 100 == 3 ? response.url.resolve(*location) : std::nullopt;
}

/// Follows redirects itself, because each target must be judged and resolved first. One that is refused by the
/// resolution is the answer; what `check` throws ends the fetch.
Task<HTTP::StreamedResponse> openPublicPage(URL url, OriginalPageRetriever::AddressCheck check) {
    if (check)
        check(url);
    if (!co_await OriginalPagePolicy::resolvesPublicly(url))
        throw Failure(Failure::Kind::destination);
    for (int redirects = 0;; ++redirects) {
        auto answer = co_await HTTP::open(requestFor(url));
        const auto target = redirectTarget(answer.response);
        if (!target || redirects == mostRedirects)
            co_return answer;
        if (check)
            check(*target);
        if (!co_await OriginalPagePolicy::resolvesPublicly(*target))
            co_return answer;
        url = *target;
    }
}

Task<HTTPResponse> fetchHTML(URL url, OriginalPageRetriever::AddressCheck check) {
    try {
        auto [response, body] = co_await openPublicPage(std::move(url), std::move(check));
        if (!response.isSuccess())
            throw Failure(Failure::Kind::status, response.status);
        if (const auto type = response.mimeType(); type != "text/html" && type != "application/xhtml+xml")
            throw Failure(Failure::Kind::contentType);
        if (response.contentLength() > largestPage)
            throw Failure(Failure::Kind::size);
        while (const auto piece = co_await body.next())
            response.body += *piece;
        if (!Text::isValidUTF8(response.body))
            throw Failure(Failure::Kind::encoding);
        co_return std::move(response);
    } catch (const HTTPError& error) {
        if (error.kind() == HTTPError::Kind::tooLarge)
            throw Failure(Failure::Kind::size);
        if (error.kind() == HTTPError::Kind::addressRefused)
            throw Failure(Failure::Kind::destination);
        throw;
    }
}

bool isWorthFetching(const URL& url) {
    return OriginalPagePolicy::allowed(url) && !KnownHosts::matchesAd(url) && !KnownHosts::matchesTracker(url);
}

} // namespace

OriginalPageRetriever::OriginalPageRetriever(const SettingsStore& settings, PrivacyStats& stats,
                                             NetworkTransparencyLog& networkLog, Loader load)
    : settings_(settings), stats_(stats), networkLog_(networkLog), load_(std::move(load)) {}

std::vector<PageSearchResult> OriginalPageRetriever::candidates(const PageContent& resultPage,
                                                                std::string_view question) const {
    const auto terms = Wording::terms(Text::join({question, resultPage.url.queryValue("q").value_or("")}, " "));
    auto policy = rewritePolicy(settings_);
    policy.httpsOnly = policy.stripTracking = true;

    using Scored = std::pair<std::size_t, PageSearchResult>;
    std::vector<Scored> ranking;
    for (auto row : resultPage.resultRows()) {
        const auto cleaned = PrivacyNavigation::sanitize(row.url, policy);
        stats_.count(cleaned);
        row.url = cleaned.url;
        const auto score = Wording::sharedTerms(row.title + " " + row.snippet, terms);
        if ((score > 0 || terms.empty()) && isWorthFetching(row.url))
            ranking.emplace_back(score, std::move(row));
    }
    std::ranges::stable_sort(ranking, std::greater(), &Scored::first);

    std::vector<PageSearchResult> chosen;
    StringSet documents;
    for (auto& [score, row] : ranking) {
        if (chosen.size() < mostCandidates && documents.insert(row.url.withFragment(std::nullopt).string()).second)
            chosen.push_back(std::move(row));
    }
    return chosen;
}

Task<OriginalPageRetriever::Result> OriginalPageRetriever::retrieve(PageContent resultPage, std::string question,
                                                                    bool isPrivate) const {
    Result result;
    for (const auto& candidate : candidates(resultPage, question)) {
        networkLog_.record({
            .destination = candidate.url.host(),
            .reason = "Assistant source retrieval",
            .dataCategory = "page request; no chat text",
            .initiatedByAI = true,
            .isPrivate = isPrivate,
        });
        auto page = co_await orNone(load_(candidate.url));
        if (!page || EvidenceAnswer::units(*page).empty()) {
            ++result.failed;
            continue;
        }
        page->metadata[EvidenceAnswer::evidenceKindKey] = "original page";
        page->metadata["hwkx.retrievedAt"] = Calendar::iso8601(Date::now());
        page->metadata["hwkx.requestedURL"] = candidate.url.string();
        if (std::ranges::find(result.pages, page->url, &PageContent::url) == result.pages.end())
            result.pages.push_back(std::move(*page));
    }
    co_return result;
}

Task<PageContent> OriginalPageRetriever::download(URL url) {
    co_return co_await downloadChecking(std::move(url), {});
}

Task<PageContent> OriginalPageRetriever::downloadChecking(URL url, AddressCheck check) {
    auto response = co_await withTimeout(totalLimit, fetchHTML(std::move(url), std::move(check)));
    co_return co_await OriginalHTMLReader::read(std::move(response.body), std::move(response.url));
}

} // namespace Harnwick
