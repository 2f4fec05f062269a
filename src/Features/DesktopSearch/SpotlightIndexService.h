#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Features/DesktopSearch/SpotlightIndexWriter.h"
#include "Platform/Async/Task.h"

#include <set>

namespace Harnwick {

/// Makes the titles of the user's bookmarks findable in the desktop's search, on request only. History is never
/// published, and nothing but ids and titles is. Main thread only.
class SpotlightIndexService {
public:
    static constexpr bool indexesHistory = false;

    explicit SpotlightIndexService(BookmarkStore& bookmarks, Path file = SpotlightIndexWriter::defaultFile())
        : bookmarks_(bookmarks), file_(std::move(file)) {}

    /// "bookmark." and the bookmark's id in upper case.
    static std::string itemID(const Bookmark&);
    /// Every bookmark's, newest first. Throws the store's failure.
    std::vector<std::string> eligibleBookmarkIDs() const;
    /// Replaces what the desktop's search has by the bookmarks of now, and ends when that has been written. Returns
    /// the number of bookmarks. Throws the store's failure, or `HarnwickError::storage` when the file was not written.
    Task<std::size_t> reindexBookmarks();

    /// The ids that the last reindex published.
    const std::set<std::string>& lastIndexed() const { return lastIndexed_; }

private:
    BookmarkStore& bookmarks_;
    Path file_;
    std::set<std::string> lastIndexed_;
};

} // namespace Harnwick
