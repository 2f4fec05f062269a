#pragma once

#include "Core/Page/PageContent.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Research/WebReading.h"
#include "Platform/Base/UUID.h"

namespace Harnwick {

/// What a fact check says of one sentence: whether a page that this browser fetched itself shares its words.
struct ClaimAssessment {
    UUID id = UUID::generate();
    std::string claim;
    std::string label;
    std::string evidence;

    bool operator==(const ClaimAssessment&) const = default;
};

/// Picks claim-like sentences out of a page and, when asked, looks each up on DuckDuckGo's HTML page and reads its
/// first result. Nothing is judged true or false, and no model takes part.
class FactCheckService {
public:
    static constexpr auto onPage = "On page";
    static constexpr auto unverified = "Unverified";
    static constexpr auto supported = "Supported by retrieved page";
    static constexpr auto notChecked = "Not checked against other retrieved pages.";
    static constexpr auto noSearchPage = "Search did not return a page.";
    static constexpr auto noIndependentPage = "No independent page was retrieved.";

    static constexpr std::size_t claimLimit = 5;
    static constexpr std::size_t corroboratedLimit = 3;
    static constexpr std::size_t pageCharacters = 4000;
    static constexpr std::size_t evidenceCharacters = 180;

    explicit FactCheckService(NetworkTransparencyLog& networkLog, WebReading web = WebReading::standard());

    /// The first five sentences of the reader text of 41 to 219 characters, split at ".", "!", "?" and line breaks.
    std::vector<std::string> claims(const PageContent& page) const;

    /// Whether the page's text ends any sentence, so that a page without claims says why.
    static bool hasSentences(const PageContent& page);

    /// One assessment per claim; with `searchWeb`, only the first three, each searched and its first result read.
    /// A failed request gives an "Unverified" row. A private request leaves nothing in the log.
    Task<std::vector<ClaimAssessment>> assess(PageContent page, bool searchWeb, bool isPrivate);

    /// Whether `text` holds enough of the claim's longer words: two, or a third of them when there are six or more.
    static bool sharesTerms(std::string_view claim, std::string_view text);

private:
    Task<ClaimAssessment> corroborate(std::string claim, bool isPrivate);

    NetworkTransparencyLog& networkLog_;
    WebReading web_;
};

} // namespace Harnwick
