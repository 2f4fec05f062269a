#pragma once

#include "Features/Organisation/BookmarkHTMLImportService.h"
#include "Features/Organisation/CollectionStore.h"
#include "Features/Organisation/SavedPageStore.h"
#include "Features/Organisation/TabOrganizer.h"
#include "Features/Tabs/TabManager.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

/// One window's ways of keeping pages and sorting tabs.
struct OrganisationServices : Pinned {
    OrganisationServices(RecordStore& store, BookmarkStore& bookmarks)
        : savedPages(store), collections(store), bookmarkImport(bookmarks) {}

    SavedPageStore savedPages;
    TabGroupService tabGroups;
    TabOrganizer tabOrganizer;
    CollectionStore collections;
    /// For code that brings in another browser's bookmarks; the import screen reads and stores them itself.
    BookmarkHTMLImportService bookmarkImport;

    /// Saves what the selected tab shows now, or else what was last read from it. None when there is nothing to
    /// save; the store's failure is thrown.
    Task<std::optional<SavedPage>> saveSelectedPage(TabManager& tabs);
    /// Work begun on a screen that must finish when the screen closes first, such as a page being saved.
    TaskScope tasks;
};

} // namespace Harnwick
