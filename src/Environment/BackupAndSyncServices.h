#pragma once

#include "Features/AppLock/AppLockService.h"
#include "Features/DesktopSearch/SpotlightIndexService.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

/// One window's ways for its data to leave the device and come back, and the lock that keeps it from other eyes.
struct BackupAndSyncServices : Pinned {
    BackupAndSyncServices(SettingsStore& settings, BookmarkStore& bookmarks) : lock(settings), spotlight(bookmarks) {}

    AppLockService lock;
    /// The titles of the bookmarks in the desktop's search.
    SpotlightIndexService spotlight;
    /// Work begun on a screen that must finish when the screen closes first, such as a check of the password.
    TaskScope tasks;
};

} // namespace Harnwick
