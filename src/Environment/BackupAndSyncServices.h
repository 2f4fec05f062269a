#pragma once

#include "Features/AppLock/AppLockService.h"
#include "Features/DesktopSearch/SpotlightIndexService.h"
#include "Features/Sync/EncryptedBackupService.h"
#include "Features/Sync/ImportExportService.h"
#include "Features/Sync/LibrarySyncService.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

class ResearchEngine;
class SettingsStore;
class UserDefaults;

/// One window's ways for the library to leave the computer and come back (library sync, encrypted backups and the
/// plain JSON export, the desktop's search of the bookmarks), and the lock that keeps it from other eyes.
struct BackupAndSyncServices : Pinned {
    struct Stores {
        RecordStore& store;
        UserDefaults& defaults;
        SettingsStore& settings;
        BookmarkStore& bookmarks;
        NoteStore& notes;
        ConversationStore& conversations;
        ResearchEngine& research;
    };

    explicit BackupAndSyncServices(Stores stores);

    AppLockService lock;
    LibrarySyncService sync;
    EncryptedBackupService backup;
    ImportExportService transfer;
    /// The titles of the bookmarks in the desktop's search.
    SpotlightIndexService spotlight;

    /// Work begun on a screen that must finish against the stores it began with when the screen closes first, such
    /// as a sync, a restore or a check of the password.
    TaskScope tasks;
};

} // namespace Harnwick
