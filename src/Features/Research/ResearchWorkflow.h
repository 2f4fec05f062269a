#pragma once

#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Research/WebReading.h"
#include "Features/Retrieval/ResearchEngine.h"
#include "Features/SearchEngines/DuckDuckGoClient.h"

#include <set>

namespace Harnwick {

enum class ResearchStep { interpret, generateQueries, search, openResults, extract, compare, report };

std::string_view titleOf(ResearchStep);

/// Turns a goal into two searches of DuckDuckGo's HTML page, reads up to three results of each, keeps their text as
/// sources of the project, and writes a report that quotes only those texts. No model takes part, and every request
/// is in the network log before it is sent.
class ResearchWorkflow {
public:
    static constexpr std::size_t searchesPerRun = 2;
    static constexpr std::size_t resultsPerSearch = 3;
    static constexpr std::size_t pageCharacters = 8000;
    /// A page of this many characters or fewer is no source.
    static constexpr std::size_t shortestUnusable = 80;
    static constexpr std::size_t excerptCharacters = 400;
    /// What two pages of one article say alike at least: the start of their paragraphs, after their heading.
    static constexpr std::size_t openingCharacters = 300;
    static constexpr std::size_t shortestOpening = 100;

    ResearchWorkflow(ResearchEngine& research, NetworkTransparencyLog& networkLog,
                     WebReading web = WebReading::standard());

    /// A new project for the goal as typed, even an empty one. Throws the store's error.
    ResearchProject start(std::string goal);

    /// The goal trimmed, with " review" and with " comparison": none for a blank goal.
    static std::vector<std::string> queries(std::string_view goal);

    /// Searches, reads and cites for the project, and stores its new report. `open` hears of the first page kept.
    /// A results page that fails ends the run with its error, keeping the sources found before and the old report;
    /// a result page that fails, is too short or is not public is passed over.
    Task<ResearchProject> runRemaining(ResearchProject project, std::function<void(const URL&)> open = {});

    /// "# " and the goal, each page numbered with its address and the start of its text, and a closing line; or,
    /// without pages, a notice that nothing was retrieved.
    static std::string report(std::string_view goal, const std::vector<PageContent>& pages);

    /// The steps reached in the latest run.
    const std::set<ResearchStep>& completed() const { return completed_; }

private:
    struct ReadPage {
        PageContent page;
        /// The address that the page gives as its own, when it lies on the page's site.
        std::optional<URL> canonical;
        HTMLContentFetcher::Opening opening;
    };
    /// A source of this run, as the pages read later are told from it.
    struct Cited {
        /// The page's address, as every address of one page gives it.
        std::string address;
        /// The same of the address that it gives as its own, or of its own address.
        std::string named;
        ReadPage read;
    };

    /// Whether two pages that name one page as their own are the same article: they say the same, or their heading
    /// and the opening of their paragraphs are the same.
    static bool isSameArticle(const ReadPage&, const ReadPage&);

    /// The page, when it can be read and is long enough.
    Task<std::optional<ReadPage>> read(DuckDuckGoHit hit);

    ResearchEngine& research_;
    NetworkTransparencyLog& networkLog_;
    WebReading web_;
    std::set<ResearchStep> completed_;
};

} // namespace Harnwick
