#pragma once

#include "Features/Tabs/BrowserTab.h"

namespace Harnwick {

class BookmarkStore;
class HistoryStore;

struct AddressSuggestion {
    std::string title;
    URL url;
    /// "Bookmark" or "History".
    std::string source;

    std::string id() const { return source + "|" + url.string(); }
    bool operator==(const AddressSuggestion&) const = default;
};

/// Suggestions for typed text from the user's own bookmarks and history, which never leave the device.
class PrivateSuggestionService {
public:
    static constexpr std::size_t mostBookmarks = 6;
    static constexpr std::size_t mostHistoryItems = 8;
    static constexpr std::size_t mostSuggestions = 10;

    PrivateSuggestionService(const HistoryStore& history, const BookmarkStore& bookmarks)
        : history_(history), bookmarks_(bookmarks) {}

    /// Bookmarks first, each address once. Nothing for less than two characters. Never throws.
    std::vector<AddressSuggestion> suggestions(std::string_view text) const;

private:
    const HistoryStore& history_;
    const BookmarkStore& bookmarks_;
};

namespace OpenTabSearchService {
/// The tabs whose title, address or host contain the query, ignoring case and accents; all for a blank query.
std::vector<std::shared_ptr<BrowserTab>> matches(std::string_view query,
                                                 const std::vector<std::shared_ptr<BrowserTab>>& tabs);
} // namespace OpenTabSearchService

} // namespace Harnwick
