#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Core/Shared/ImportedData.h"

namespace Harnwick {

/// Bookmarks, one for each exact address, and their folders, of which there is always at least one.
/// An effect that reads from it runs again after a change made through any window.
class BookmarkStore : Pinned {
public:
    struct ImportResult {
        std::vector<Bookmark> created;
        std::vector<BookmarkFolder> createdFolders;
        std::size_t duplicates = 0;
    };

    explicit BookmarkStore(RecordStore& store);

    /// Never throws.
    bool isBookmarked(const URL& url) const;
    /// Newest first. `matching` is looked for in titles, addresses and tags, ignoring case and diacritics.
    std::vector<Bookmark> bookmarks(std::string_view matching = {},
                                    std::optional<std::size_t> limit = std::nullopt) const;
    std::vector<BookmarkFolder> folders() const;
    /// Prepares up to `count` bookmarks more for the first search with `matching`, which otherwise reads every
    /// bookmark at once: a tenth of a second for a hundred thousand. True once all are prepared. Never throws.
    bool prepareSearch(std::size_t count) const;
    /// Counts the changes of the stored bookmarks, by any object, after which a search may need preparing again.
    std::uint64_t searchRevision() const { return bookmarks_.revision(); }
    /// Counts the times that this object added or removed bookmarks.
    std::uint64_t revision() const { return revision_.read(); }

    /// A bookmark of the same address is returned unchanged. Without tags, the host becomes the tag.
    Bookmark add(const URL& url, std::string title, const std::optional<BookmarkFolder>& folder = std::nullopt,
                 std::vector<std::string> tags = {});
    BookmarkFolder addFolder(std::string name);
    /// Trims the tags and drops blank ones.
    void setTags(const std::vector<std::string>& tags, const Bookmark& bookmark);
    void move(const Bookmark& bookmark, const std::optional<BookmarkFolder>& folder);

    /// All or nothing. Of each folder path only the outermost folder is kept.
    ImportResult importBookmarks(const std::vector<ImportedBookmark>& items);
    /// An imported folder that has since been given other bookmarks stays.
    void undoImport(const ImportResult& result);

    void remove(const URL& url);
    void remove(const Bookmark& bookmark);
    void clearAll();

private:
    Rows<Bookmark> bookmarksOf(const URL& url) const;
    std::optional<RowID> importFolder(const ImportedBookmark& item, ImportResult& result);
    void ensureRootFolder();

    RecordStore& store_;
    Table<Bookmark> bookmarks_;
    Table<BookmarkFolder> folders_;
    Revision revision_;
};

} // namespace Harnwick
