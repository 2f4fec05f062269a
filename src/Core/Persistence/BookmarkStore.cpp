#include "Core/Persistence/BookmarkStore.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

constexpr std::size_t importedFolderNameLimit = 120;

std::vector<std::string> defaultTags(const URL& url) {
    if (url.host().empty())
        return {};
    return {url.host()};
}

std::optional<RowID> rowOf(const std::optional<BookmarkFolder>& folder) {
    return folder ? std::optional(folder->rowID) : std::nullopt;
}

} // namespace

BookmarkStore::BookmarkStore(RecordStore& store)
    : store_(store), bookmarks_(store.table<Bookmark>()), folders_(store.table<BookmarkFolder>()) {
    ensureRootFolder();
}

bool BookmarkStore::isBookmarked(const URL& url) const {
    try {
        return !bookmarksOf(url).isEmpty();
    } catch (const DatabaseError&) {
        return false;
    }
}

std::vector<Bookmark> BookmarkStore::bookmarks(std::string_view matching, std::optional<std::size_t> limit) const {
    return matching.empty() ? bookmarks_.newestFirst(&Bookmark::createdAt).limit(limit).all()
                            : bookmarks_.search(matching, limit);
}

bool BookmarkStore::prepareSearch(std::size_t count) const {
    try {
        return bookmarks_.prepareSearch(count);
    } catch (const DatabaseError&) {
        // The search reads what it needs itself.
        return true;
    }
}

std::vector<BookmarkFolder> BookmarkStore::folders() const {
    return folders_.orderedBy(&BookmarkFolder::sortOrder).all();
}

Bookmark BookmarkStore::add(const URL& url, std::string title, const std::optional<BookmarkFolder>& folder,
                            std::vector<std::string> tags) {
    if (auto existing = bookmarksOf(url).newestFirst(&Bookmark::createdAt).first())
        return std::move(*existing);
    auto bookmark = bookmarks_.insert({.urlString = url.string(),
                                       .title = std::move(title),
                                       .tags = tags.empty() ? defaultTags(url) : std::move(tags),
                                       .folder = rowOf(folder)});
    revision_.changed();
    return bookmark;
}

BookmarkFolder BookmarkStore::addFolder(std::string name) {
    return folders_.insert({.name = std::move(name)});
}

void BookmarkStore::setTags(const std::vector<std::string>& tags, const Bookmark& bookmark) {
    auto trimmed = mapped(tags, [](const std::string& tag) { return std::string(Text::trim(tag)); });
    std::erase(trimmed, "");
    bookmarks_.update(bookmark, [&](Bookmark& stored) { stored.tags = trimmed; });
}

void BookmarkStore::move(const Bookmark& bookmark, const std::optional<BookmarkFolder>& folder) {
    bookmarks_.update(bookmark, [&](Bookmark& stored) { stored.folder = rowOf(folder); });
}

BookmarkStore::ImportResult BookmarkStore::importBookmarks(const std::vector<ImportedBookmark>& items) {
    ImportResult result;
    // Each outermost folder is looked up once, however many bookmarks it holds.
    StringMap<std::optional<RowID>> folderRows;
    const auto folderOf = [&](const ImportedBookmark& item) {
        if (item.folderPath.empty())
            return std::optional<RowID>();
        if (const auto known = folderRows.find(item.folderPath.front()); known != folderRows.end())
            return known->second;
        return folderRows.emplace(item.folderPath.front(), importFolder(item, result)).first->second;
    };
    store_.transaction([&] {
        // The addresses saved already, read once, so that each item costs no query of its own.
        StringSet saved;
        bookmarks_.forEach([&](Bookmark bookmark) { saved.insert(std::move(bookmark.urlString)); });
        for (const auto& item : items) {
            if (!saved.insert(item.url.string()).second) {
                ++result.duplicates;
                continue;
            }
            result.created.push_back(bookmarks_.insert({.urlString = item.url.string(),
                                                        .title = item.title,
                                                        .createdAt = item.addedAt.value_or(Date::now()),
                                                        .tags = defaultTags(item.url),
                                                        .folder = folderOf(item)}));
        }
    });
    revision_.changed();
    return result;
}

void BookmarkStore::undoImport(const ImportResult& result) {
    store_.transaction([&] {
        for (const auto& bookmark : result.created)
            bookmarks_.remove(bookmark);
        for (const auto& folder : result.createdFolders) {
            if (bookmarks_.where(&Bookmark::folder, folder.rowID).isEmpty())
                folders_.remove(folder);
        }
    });
    revision_.changed();
    ensureRootFolder();
}

void BookmarkStore::remove(const URL& url) {
    bookmarksOf(url).removeAll();
    revision_.changed();
}

void BookmarkStore::remove(const Bookmark& bookmark) {
    bookmarks_.remove(bookmark);
    revision_.changed();
}

void BookmarkStore::clearAll() {
    store_.transaction([&] {
        bookmarks_.removeAll();
        folders_.removeAll();
    });
    revision_.changed();
    ensureRootFolder();
}

Rows<Bookmark> BookmarkStore::bookmarksOf(const URL& url) const {
    return bookmarks_.where(&Bookmark::urlString, url.string());
}

std::optional<RowID> BookmarkStore::importFolder(const ImportedBookmark& item, ImportResult& result) {
    if (item.folderPath.empty() || Text::isBlank(item.folderPath.front()))
        return std::nullopt;
    const std::string name(Text::prefix(Text::trim(item.folderPath.front()), importedFolderNameLimit));
    if (const auto folder = folders_.where(&BookmarkFolder::name, name).orderedBy(&BookmarkFolder::sortOrder).first())
        return folder->rowID;

    const auto last = folders_.orderedBy(&BookmarkFolder::sortOrder, SortOrder::descending).first();
    result.createdFolders.push_back(folders_.insert({.name = name, .sortOrder = last ? last->sortOrder + 1 : 1}));
    return result.createdFolders.back().rowID;
}

void BookmarkStore::ensureRootFolder() {
    try {
        if (folders_.isEmpty())
            folders_.insert({.name = "Favorites"});
    } catch (const DatabaseError&) {
        // Bookmarks work without a folder, and the next window tries again.
    }
}

} // namespace Harnwick
