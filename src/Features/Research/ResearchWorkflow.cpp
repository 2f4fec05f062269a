#include "Features/Research/ResearchWorkflow.h"

#include "Features/Privacy/HTMLContentFetcher.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Text.h"

#include <unordered_set>

namespace Harnwick {
namespace {

/// The same for two links to one page: a fragment only names a place in it, and an empty path is the root.
std::string pageKey(const URL& url) {
    auto key = url.origin() + std::string(url.path().empty() ? "/" : url.path());
    if (const auto query = url.query())
        key.append("?").append(*query);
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

    std::vector<PageContent> kept;
    // A page that both searches find is read and cited once; the second search reads its next result instead.
    std::unordered_set<std::string> tried;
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
            auto page = co_await read(std::move(hit));
            if (!page)
                continue;
            research_.attachSource(project, *page);
            kept.push_back(std::move(*page));
            if (kept.size() == 1 && open)
                open(kept.front().url);
        }
    }
    completed_.insert(ResearchStep::extract);
    completed_.insert(ResearchStep::compare);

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

Task<std::optional<PageContent>> ResearchWorkflow::read(DuckDuckGoHit hit) {
    // A link to this computer or its network is not followed, and so not logged: nothing goes there.
    if (!co_await web_.isReadable(hit.url))
        co_return std::nullopt;
    networkLog_.record({.destination = hit.url.host().empty() ? "website" : hit.url.host(),
                        .reason = "Research fetch",
                        .dataCategory = "page",
                        .initiatedByAI = true});
    auto html = co_await orNone(web_.fetchPage(hit.url));
    if (!html)
        co_return std::nullopt;
    auto text = co_await background(
        [html = std::move(*html)] { return HTMLContentFetcher::visibleText(html, pageCharacters); });
    if (!Text::isLongerThan(text, shortestUnusable))
        co_return std::nullopt;
    auto page = PageContent::empty(std::move(hit.url), std::move(hit.title));
    page.paragraphs = {text};
    page.readerText = std::move(text);
    co_return page;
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
