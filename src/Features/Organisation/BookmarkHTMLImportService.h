#pragma once

#include "Core/Persistence/BookmarkStore.h"

namespace Harnwick {

/// Adds the bookmarks of another browser's export to the user's: reading is the importer's, storing the bookmark
/// store's, which makes the folders and passes over what is saved already. History in a file is left out. Each
/// returns how many bookmarks were added, and throws what the reader or the store throws.
class BookmarkHTMLImportService {
public:
    explicit BookmarkHTMLImportService(BookmarkStore& bookmarks) : bookmarks_(bookmarks) {}

    /// A file of any kind that the importer knows, told by its contents.
    std::size_t importAny(std::string_view data);
    std::size_t importHTML(std::string_view text);
    /// A Chromium "Bookmarks" file.
    std::size_t importChromiumJSON(std::string_view data);

private:
    std::size_t add(const std::vector<ImportedBookmark>& found);

    BookmarkStore& bookmarks_;
};

} // namespace Harnwick
