#pragma once

#include "Features/AI/LocalLLMEngine.h"
#include "Features/Organisation/TabGroupService.h"
#include "Platform/JSON/JSONForward.h"

namespace Harnwick {

/// One tab as the model sees it: a number, a title and a site.
struct TabOrganizerCandidate {
    UUID id;
    /// From 1, without gaps.
    std::size_t index = 0;
    /// At most 80 characters; the host when the tab has no title.
    std::string title;
    /// Lower case, without "www.".
    std::string host;

    bool operator==(const TabOrganizerCandidate&) const = default;
};

/// What one run proposes.
struct TabOrganization {
    std::vector<TabGroupSuggestion> groups;
    std::string modelName;
    InferenceLocation location = InferenceLocation::demo;
    /// The groups are those of the sites, because the model gave none.
    bool usedFallback = false;
    std::size_t candidateCount = 0;

    /// One sentence for the user.
    std::string summary() const;

    bool operator==(const TabOrganization&) const = default;
};

/// Asks the window's model to sort the open tabs into topics, and falls back to their sites. Only titles and sites
/// of tabs that are not private are sent, as page text, and nothing changes before the user applies a group.
class TabOrganizer {
public:
    using Candidate = TabOrganizerCandidate;

    static constexpr std::size_t maxTabs = 40;
    static constexpr std::size_t maxTitleLength = 80;
    static constexpr std::size_t maxGroupNameLength = 24;
    static constexpr std::size_t maxGroups = 8;
    static const std::string_view systemPrompt;
    static const std::string_view grammar;

    /// Starting stops whatever the engine generates. Throws only when the generation is cancelled; every other
    /// failure of the model ends in the site groups. The tabs may close meanwhile.
    static Task<TabOrganization> organize(std::vector<TabManager::Tab> tabs, LocalLLMEngine& llm,
                                          const TabGroupService& fallback);

    /// The tabs that may be shown to a model, in order: not private, with a host, at most 40.
    static std::vector<Candidate> candidates(const std::vector<TabManager::Tab>& tabs);
    static GenerationRequest request(const std::vector<Candidate>& candidates);
    /// Reads the first JSON object of the reply, tolerating other keys and stray values. Never fails: what it
    /// cannot use it leaves out.
    static std::vector<TabGroupSuggestion> parse(std::string_view reply, const std::vector<Candidate>& candidates);
    /// The first balanced object of the text, if it parses. No later one is tried.
    static std::optional<JSON> firstJSONObject(std::string_view text);
    /// After the first host with a telling label: "en.lumen.example" gives "Lumen"; else "Group N".
    static std::string siteName(const std::vector<std::string>& hosts, std::size_t ordinal);
    /// The model's name, tidied, or the fallback when it is a placeholder, holds "<" or has fewer than three
    /// letters.
    static std::string cleanName(std::optional<std::string_view> name, std::string_view fallback);
};

} // namespace Harnwick
