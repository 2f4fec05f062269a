#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Features/Sync/SyncLibrary.h"
#include "Platform/Async/Task.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Storage/File.h"

namespace Harnwick {

class UserDefaults;

/// One window's manual, additive sync of bookmarks and notes through a folder that the user's computers share.
/// A sync reads every device's file there, adds to the stores what they lack, and then writes this device's own
/// file. Nothing is ever deleted or changed. The files are read, decrypted and written off the main thread, and
/// the stores are changed on it in short slices.
class LibrarySyncService : Pinned {
public:
    static constexpr std::string_view deviceKey = "hwkx.sync.device";

    /// How a sync went.
    struct Outcome {
        /// The count of `merge`.
        std::int64_t added = 0;
        /// What this device's file leaves out, the largest items first, because with them it would be larger than a
        /// sync file may be. The items stay in the library, and other devices that hold them still publish them.
        std::int64_t bookmarksLeftOut = 0;
        std::int64_t notesLeftOut = 0;

        bool operator==(const Outcome&) const = default;
    };

    /// Takes this installation's identifier from `defaults`, or makes and keeps a new one.
    LibrarySyncService(RecordStore& store, BookmarkStore& bookmarks, NoteStore& notes, UserDefaults& defaults);

    const std::string& deviceID() const { return deviceID_; }
    /// True while a sync runs; only the service writes it.
    const Observable<bool>& busy() const { return busy_; }

    /// What this device publishes now: bookmarks newest first, notes last changed first. An address that is no web
    /// address is left out, and so is such a note's source; the note itself stays. Throws a sentence when the rest
    /// is more than a sync file may hold.
    Task<SyncLibrary> snapshot() const;
    /// Adds what the stores lack, after validating every library; returns how many items it handed to them.
    Task<std::int64_t> merge(std::vector<SyncLibrary> libraries);
    /// One whole sync with a passphrase of at least 12 characters, used as typed.
    Task<Outcome> sync(Path folder, std::string passphrase);

private:
    Task<Outcome> run(Path folder, std::string passphrase);
    /// The stores' bookmarks and notes, as they are kept.
    Task<SyncLibrary> localLibrary() const;
    /// What of the local library may go into a sync file. Any thread may call it.
    static SyncLibrary publishable(SyncLibrary local);

    RecordStore& store_;
    BookmarkStore& bookmarks_;
    NoteStore& notes_;
    std::string deviceID_;
    Observable<bool> busy_{false};
};

} // namespace Harnwick
