#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// Visited sites by how recently they were visited, to search, open, delete or clear.
UI::View HistoryView(AppEnvironment& env);
/// Bookmarks by folder, to search, open, tag or delete, and new folders.
UI::View BookmarksView(AppEnvironment& env);
/// The saved notes, newest first, to read and delete.
UI::View NotesView(AppEnvironment& env);
/// The sites of the tabs that were closed last, to reopen.
UI::View RecentlyClosedTabsView(AppEnvironment& env);

/// `base` presenting each of these screens as a sheet while the window's flag for it holds.
UI::View withLibrarySheets(AppEnvironment& env, UI::View base);

} // namespace Harnwick
