#pragma once

#include "Platform/Base/Enumeration.h"
#include "Platform/URL/URL.h"

#include <variant>

/// The "harnwick" links by which other programs open the browser at a task.
namespace Harnwick::AppDeepLink {

inline constexpr std::string_view scheme = "harnwick";

enum class ShareDestination { note, ask };

constexpr auto casesOf(ShareDestination) {
    return std::to_array<Case<ShareDestination>>({{ShareDestination::note, "note"}, {ShareDestination::ask, "ask"}});
}

struct Search {
    std::optional<std::string> query;
    bool operator==(const Search&) const = default;
};

struct Share {
    URL url;
    std::string title;
    ShareDestination destination = ShareDestination::note;
    bool operator==(const Share&) const = default;
};

struct PrivateTab {
    bool operator==(const PrivateTab&) const = default;
};

struct Ask {
    bool operator==(const Ask&) const = default;
};

using Link = std::variant<Search, Share, PrivateTab, Ask>;

std::optional<Link> parse(const URL&);

/// Whether a page may be handed over: a web address without a user name or password.
bool acceptsPage(const URL&);

URL searchURL();
URL privateTabURL();
URL askURL();
std::optional<URL> shareURL(const URL& url, std::string_view title, ShareDestination);

} // namespace Harnwick::AppDeepLink
