#include "Features/DesktopSearch/SpotlightIndexService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/Background.h"

namespace Harnwick {

std::string SpotlightIndexService::itemID(const Bookmark& bookmark) {
    return "bookmark." + bookmark.id.string();
}

std::vector<std::string> SpotlightIndexService::eligibleBookmarkIDs() const {
    std::vector<std::string> ids;
    for (const auto& bookmark : bookmarks_.bookmarks())
        ids.push_back(itemID(bookmark));
    return ids;
}

Task<std::size_t> SpotlightIndexService::reindexBookmarks() {
    std::vector<SpotlightEntry> entries;
    for (const auto& bookmark : bookmarks_.bookmarks())
        entries.push_back({itemID(bookmark), bookmark.title});
    lastIndexed_.clear();
    for (const auto& entry : entries)
        lastIndexed_.insert(entry.id);
    const auto count = entries.size();
    try {
        co_await background([file = file_, entries = std::move(entries)] {
            SpotlightIndexWriter::replaceBookmarks(file, entries);
            return true;
        });
    } catch (const std::exception& error) {
        throw HarnwickError::storage(std::string("The desktop search index couldn’t be saved: ") + error.what() + ".");
    }
    co_return count;
}

} // namespace Harnwick
