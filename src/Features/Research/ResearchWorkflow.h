#pragma once

#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Research/WebReading.h"
#include "Features/Retrieval/ResearchEngine.h"
#include "Features/SearchEngines/DuckDuckGoClient.h"

#include <cstdint>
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
    /// How much of an article's text two pages of it are compared by.
    static constexpr std::size_t articleCharacters = 100'000;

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
    /// What an article says, as runs of three words in their order, each as its hash.
    struct Shingles {
        std::vector<std::uint64_t> inOrder;
        /// The same, sorted, each once.
        std::vector<std::uint64_t> sorted;
    };
    struct ReadPage {
        PageContent page;
        /// Its site, or its host when it has none.
        std::string site;
        Shingles article;
    };
    /// A source of this run, as the pages read later are told from it.
    struct Cited {
        /// The page's address, as every address of one page gives it.
        std::string address;
        ReadPage read;
    };

public:
    static Shingles shinglesOf(std::string_view text);
    /// Whether two texts say the same: nearly all of the shorter is in the longer, in runs of three words, whatever
    /// lines the longer has besides, and the shorter says no more of its own than a line, or one more for each
    /// hundred words. Two texts that share a site's notices and menus and differ in the rest are two, and so are two
    /// that differ in a few of their figures.
    static bool isSameArticle(const Shingles&, const Shingles&);

private:
    /// The page, when it can be read and is long enough.
    Task<std::optional<ReadPage>> read(DuckDuckGoHit hit);

    ResearchEngine& research_;
    NetworkTransparencyLog& networkLog_;
    WebReading web_;
    std::set<ResearchStep> completed_;
};

} // namespace Harnwick
