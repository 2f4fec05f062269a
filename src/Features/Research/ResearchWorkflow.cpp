#include "Features/Research/ResearchWorkflow.h"

#include "Core/Security/Hosts.h"
#include "Features/Navigation/PrivacyNavigation.h"
#include "Features/Privacy/HTMLContentFetcher.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace Harnwick {
namespace {

/// The ends of a path that name a folder's own page.
constexpr std::array<std::string_view, 6> indexPages = {"index.html",  "index.htm",    "index.php",
                                                        "default.htm", "default.aspx", "index.shtml"};

/// The path with each escape written one way: "%c3%a9", "%C3%A9" and "é" are "%C3%A9", "%7E" is "~", while "%2F"
/// stays apart from "/".
std::string withEscapesAsTheyAreSent(std::string_view path) {
    std::string result;
    for (bool isFirst = true; const auto segment : Text::split(path, "/")) {
        if (!std::exchange(isFirst, false))
            result.push_back('/');
        result.append(Percent::encode(Percent::decodeBytes(segment), "!$&'()*+,;=:@"));
    }
    return result;
}

/// Whether the port is the one that the scheme names when none is written.
bool isDefaultPort(const URL& url, std::uint16_t port) {
    return (url.scheme() == "http" && port == 80) || (url.scheme() == "https" && port == 443);
}

/// The same for every address of one page: the address that the browser would load once its own link cleaning had
/// run (redirect wrappers, tracking parameters, AMP), without what only names a place in the page or a way to it: the
/// fragment, http or https and their default ports, "www.", a final "." of the host, the order of the query, an empty
/// item of it, how its escapes are written, a final "/" and a folder's index page.
std::string pageKey(const URL& url) {
    const auto cleaned = PrivacyNavigation::sanitize(url, {}).url;
    std::string_view host = cleaned.host();
    if (host.ends_with('.'))
        host.remove_suffix(1);
    if (host.starts_with("www."))
        host.remove_prefix(4);
    const auto sent = withEscapesAsTheyAreSent(cleaned.path());
    std::string_view path = sent;
    for (const auto index : indexPages) {
        if (path.size() > index.size() && path.ends_with(index) && path[path.size() - index.size() - 1] == '/')
            path.remove_suffix(index.size());
    }
    while (path.ends_with('/'))
        path.remove_suffix(1);
    auto items = cleaned.queryItems();
    // What "?day=1&" holds after its last "&".
    std::erase_if(items, [](const QueryItem& item) { return item.name.empty() && !item.value; });
    std::ranges::stable_sort(items, {}, &QueryItem::name);
    auto key = std::string(host);
    // The port as the link wrote it, before its scheme may have become https.
    if (const auto port = cleaned.port(); port && !isDefaultPort(url, *port) && !isDefaultPort(cleaned, *port))
        key.append(":").append(std::to_string(*port));
    key.append(path);
    if (!items.empty())
        key.append("?").append(Query::build(items));
    return key;
}

} // namespace

std::string_view titleOf(ResearchStep step) {
    switch (step) {
    case ResearchStep::interpret: return "Interpret question";
    case ResearchStep::generateQueries: return "Generate search queries";
    case ResearchStep::search: return "Search the web";
    case ResearchStep::openResults: return "Open results";
    case ResearchStep::extract: return "Extract sources";
    case ResearchStep::compare: return "Compare evidence";
    case ResearchStep::report: return "Write report with citations";
    }
    return {};
}

ResearchWorkflow::ResearchWorkflow(ResearchEngine& research, NetworkTransparencyLog& networkLog, WebReading web)
    : research_(research), networkLog_(networkLog), web_(std::move(web)) {}

ResearchProject ResearchWorkflow::start(std::string goal) {
    auto project = research_.createProject(std::move(goal));
    completed_ = {ResearchStep::interpret};
    return project;
}

std::vector<std::string> ResearchWorkflow::queries(std::string_view goal) {
    const auto trimmed = std::string(Text::trim(goal));
    if (trimmed.empty())
        return {};
    return {trimmed, trimmed + " review", trimmed + " comparison"};
}

Task<ResearchProject> ResearchWorkflow::runRemaining(ResearchProject project, std::function<void(const URL&)> open) {
    auto searches = queries(project.query);
    completed_.insert(ResearchStep::generateQueries);
    searches.resize(std::min(searches.size(), searchesPerRun));

    std::vector<Cited> cited;
    // A page that both searches find is read and cited once, under whichever address, also when a link redirects to
    // it; the second search reads its next result instead.
    std::unordered_set<std::string> tried;
    const auto isCited = [&](const std::string& address) {
        return std::ranges::any_of(cited, [&](const Cited& each) { return each.address == address; });
    };
    for (const auto& query : searches) {
        completed_.insert(ResearchStep::search);
        networkLog_.record({.destination = std::string(DuckDuckGoClient::htmlHost),
                            .reason = "Research search",
                            .dataCategory = "query",
                            .initiatedByAI = true});
        const auto results = co_await web_.fetchResults(DuckDuckGoClient::htmlSearchURL(query));
        std::vector<DuckDuckGoHit> hits;
        for (auto& hit : DuckDuckGoClient::parseResultLinks(results)) {
            if (hits.size() < resultsPerSearch && tried.insert(pageKey(hit.url)).second)
                hits.push_back(std::move(hit));
        }
        completed_.insert(ResearchStep::openResults);
        for (auto& hit : hits) {
            if (isCited(pageKey(hit.url)))
                continue;
            auto read = co_await this->read(std::move(hit));
            if (!read)
                continue;
            auto address = pageKey(read->page.url);
            tried.insert(address);
            if (isCited(address))
                continue;
            // One article is one source under any address of its site, its AMP page and its page for phones among
            // them, whatever the page names as its own: many sites name their front page or a section as the page of
            // every article in it. Another site's copy is a source of its own, so that no site takes another's place.
            const bool isCopy = std::ranges::any_of(cited, [&](const Cited& each) {
                return each.read.site == read->site && isSameArticle(each.read.article, read->article);
            });
            if (isCopy)
                continue;
            research_.attachSource(project, read->page);
            cited.push_back({.address = std::move(address), .read = std::move(*read)});
            if (cited.size() == 1 && open)
                open(cited.front().read.page.url);
        }
    }
    completed_.insert(ResearchStep::extract);
    completed_.insert(ResearchStep::compare);

    std::vector<PageContent> kept;
    for (auto& each : cited)
        kept.push_back(std::move(each.read.page));
    auto text = report(project.query, kept);
    const auto now = Date::now();
    project.reportMarkdown = text;
    project.updatedAt = now;
    completed_.insert(ResearchStep::report);
    research_.update(project, [&](ResearchProject& stored) {
        stored.reportMarkdown = std::move(text);
        stored.updatedAt = now;
    });
    co_return project;
}

Task<std::optional<ResearchWorkflow::ReadPage>> ResearchWorkflow::read(DuckDuckGoHit hit) {
    // A link to this computer or its network is not followed, and so not logged: nothing goes there.
    if (!co_await web_.isReadable(hit.url))
        co_return std::nullopt;
    networkLog_.record({.destination = hit.url.host().empty() ? "website" : hit.url.host(),
                        .reason = "Research fetch",
                        .dataCategory = "page",
                        .initiatedByAI = true});
    auto fetched = co_await orNone(web_.fetchPage(hit.url));
    if (!fetched)
        co_return std::nullopt;
    auto [text, article] = co_await background([html = std::move(fetched->html)] {
        return std::pair(HTMLContentFetcher::visibleText(html, pageCharacters),
                         shinglesOf(HTMLContentFetcher::articleText(html, articleCharacters)));
    });
    if (!Text::isLongerThan(text, shortestUnusable))
        co_return std::nullopt;
    // The site of the page that the browser would load, so that a copy in an AMP cache is of its publisher's site.
    const auto host = std::string(PrivacyNavigation::sanitize(fetched->url, {}).url.host());
    auto site = Hosts::registrableDomain(host).value_or(host);
    // Cited where the link led.
    auto page = PageContent::empty(std::move(fetched->url), std::move(hit.title));
    page.paragraphs = {text};
    page.readerText = std::move(text);
    co_return ReadPage{.page = std::move(page), .site = std::move(site), .article = std::move(article)};
}

ResearchWorkflow::Shingles ResearchWorkflow::shinglesOf(std::string_view text) {
    const auto folded = Text::caseFolded(text);
    const auto words = Text::words(folded, [](char32_t c) { return !Text::isAlphanumeric(c); });
    Shingles shingles;
    constexpr std::size_t length = 3;
    for (std::size_t index = 0; index + length <= words.size(); ++index) {
        // The words alone, whatever marks or spaces stand between them.
        std::string key;
        for (std::size_t word = index; word < index + length; ++word)
            key.append(words[word]).push_back(' ');
        shingles.inOrder.push_back(std::hash<std::string>{}(key));
    }
    shingles.sorted = shingles.inOrder;
    std::ranges::sort(shingles.sorted);
    const auto [end, last] = std::ranges::unique(shingles.sorted);
    shingles.sorted.erase(end, last);
    return shingles;
}

bool ResearchWorkflow::isSameArticle(const Shingles& one, const Shingles& other) {
    const bool isShorter = one.sorted.size() <= other.sorted.size();
    const auto& shorter = isShorter ? one : other;
    const auto& longer = isShorter ? other : one;
    if (shorter.inOrder.empty())
        return false;
    // The runs of the shorter that the longer lacks. A line that only the longer has leaves out the two runs that
    // reach across it; a word or a line that only the shorter has, its own runs and those two.
    std::size_t found = 0;
    std::size_t insertions = 0;
    std::size_t changes = 0;
    std::size_t ownWords = 0;
    std::size_t gap = 0;
    const auto endGap = [&] {
        if (gap > 2) {
            ++changes;
            ownWords += gap - 2;
        } else if (gap > 0) {
            ++insertions;
        }
        gap = 0;
    };
    for (const auto shingle : shorter.inOrder) {
        if (std::ranges::binary_search(longer.sorted, shingle)) {
            ++found;
            endGap();
        } else {
            ++gap;
        }
    }
    endGap();
    const auto total = shorter.inOrder.size();
    return found * 10 >= total * 8 && changes <= 1 + total / 100 && insertions <= 2 + total / 25 &&
           ownWords <= 12 + total / 20;
}

std::string ResearchWorkflow::report(std::string_view goal, const std::vector<PageContent>& pages) {
    if (pages.empty())
        return "# Research\n\nNo pages were retrieved for \u201c" + std::string(goal) + "\u201d. Nothing was invented.";
    std::string text = "# " + std::string(goal) + "\n\nSources retrieved by this app:\n\n";
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const auto& page = pages[index];
        text += "## [" + std::to_string(index + 1) + "] " + page.title + "\n";
        text += page.url.string() + "\n\n";
        text += "> " + std::string(Text::prefix(page.readerText, excerptCharacters)) + "\n\n";
    }
    return text + "Only the excerpts above were retrieved. Claims not supported by these sources are omitted.\n";
}

} // namespace Harnwick
