#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"

namespace Harnwick {

/// A bookmark or a visited site that the typed text matches.
struct AddressSuggestion {
    std::string title;
    URL url;
    /// "Bookmark" or "History".
    std::string source;

    bool operator==(const AddressSuggestion&) const = default;
};

/// Suggestions for typed text from the user's own bookmarks and history, which never leave the device.
class PrivateSuggestionService {
public:
    static constexpr std::size_t bookmarkLimit = 6;
    static constexpr std::size_t historyLimit = 8;
    static constexpr std::size_t limit = 10;

    PrivateSuggestionService(const HistoryStore& history, const BookmarkStore& bookmarks)
        : history_(history), bookmarks_(bookmarks) {}

    /// Bookmarks first, no address twice; none for fewer than two characters. Never throws.
    std::vector<AddressSuggestion> suggestions(std::string_view matching) const;

private:
    const HistoryStore& history_;
    const BookmarkStore& bookmarks_;
};

} // namespace Harnwick
