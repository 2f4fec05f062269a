#pragma once

#include "Core/Page/PageContent.h"
#include "Platform/Base/Date.h"
#include "Platform/Base/Enumeration.h"

namespace Harnwick {

/// Its texts come from outside: show them as plain text only.
struct VeltroseSearchResult {
    enum class Kind { web, discussion, yourPage };

    std::string title;
    /// As the service delivered it.
    URL url;
    std::string snippet{};
    std::vector<std::string> extraSnippets{};
    /// In the service's own words.
    std::optional<std::string> age{};
    std::optional<Date> publishedAt{};
    std::string siteName{};
    Kind kind = Kind::web;
    std::optional<URL> rewrittenURL{};

    /// Where opening the result leads.
    const URL& destination() const { return rewrittenURL ? *rewrittenURL : url; }
    /// Without a leading "www.".
    std::string host() const;
    PageSearchResult asPageSearchResult() const;

    bool operator==(const VeltroseSearchResult&) const = default;
};

struct VeltroseSearchFAQ {
    std::string question;
    std::string answer;
    URL url;
    std::string siteName;

    bool operator==(const VeltroseSearchFAQ&) const = default;
};

enum class VeltroseSearchBackend { braveAPI, duckDuckGo };

constexpr auto casesOf(VeltroseSearchBackend) {
    using enum VeltroseSearchBackend;
    return std::to_array<Case<VeltroseSearchBackend>>(
        {{braveAPI, "braveAPI", "Brave Search API"}, {duckDuckGo, "duckDuckGo", "DuckDuckGo"}});
}

std::string_view attribution(VeltroseSearchBackend);

struct VeltroseSearchResponse {
    std::string query;
    std::vector<VeltroseSearchResult> results{};
    std::vector<VeltroseSearchFAQ> faq{};
    VeltroseSearchBackend backend = VeltroseSearchBackend::duckDuckGo;
    Date fetchedAt = Date::now();
    /// A remark to show above the results.
    std::optional<std::string> note{};

    /// Appends the result unless its address is no web address or is there already.
    void add(VeltroseSearchResult result);

    bool operator==(const VeltroseSearchResponse&) const = default;
};

namespace DiscussionsFilter {

/// Judges by the address alone.
bool isDiscussion(const VeltroseSearchResult&);

} // namespace DiscussionsFilter

} // namespace Harnwick
