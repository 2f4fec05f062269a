#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Platform/Async/Task.h"
#include "Platform/JSON/JSONForward.h"

namespace Harnwick {

class SettingsStore;

/// What of each kind a restore leaves in the library, whether it added it or found it kept already, and the
/// bookmarks that it left out for their address.
struct BackupRestoreSummary {
    std::int64_t bookmarks = 0;
    std::int64_t notes = 0;
    std::int64_t chats = 0;
    std::int64_t prompts = 0;
    std::int64_t skippedInvalidURLs = 0;

    bool operator==(const BackupRestoreSummary&) const = default;
};

/// One window's encrypted backups of bookmarks, notes and nine settings, and their additive restore. An archive is
/// sealed with a passphrase ("HWKX2", see `PortableEncryption`) or, without one, with a key that stays in this
/// computer's keyring ("HWKX1"). Restore also reads "HWKXP", whose key is HKDF-SHA256 of the passphrase.
/// Keys are derived off the main thread, and the stores are changed on it in short slices.
class EncryptedBackupService : Pinned {
public:
    static constexpr std::string_view fileExtension = "hwkx";
    static constexpr std::string_view contentType = "application/x-harnwick-backup";
    static constexpr std::string_view keychainAccount = "askqdg-uiuzdzd-vmq";
    static constexpr std::string_view passphraseMagic = "HWKXP";
    static constexpr std::string_view deviceMagic = "HWKX1";

    EncryptedBackupService(RecordStore& store, BookmarkStore& bookmarks, NoteStore& notes,
                           ConversationStore& conversations, SettingsStore& settings);

    /// A passphrase that is blank after trimming seals with the device key; any other is used as given.
    Task<std::string> exportArchive(std::optional<std::string> passphrase);
    /// Never deletes or replaces: adds bookmarks, notes, chats and prompts, writes the settings of the archive and
    /// sets the cloud policy to never. What was added before a failure stays. A bookmark of an address that is kept,
    /// or a note, chat or prompt that is kept as it stands, is not added again, so that restoring the same archive
    /// again adds nothing twice and finishes a restore that was cut short. A chat lands whole or not at all. From its
    /// first change to its end `restoreUnderway` is set.
    Task<BackupRestoreSummary> restore(std::string archive, std::optional<std::string> passphrase);
    /// A restore that a process before this one began and did not end, which restoring again finishes.
    bool wasCutShort() const;

    /// The payload of an export, taken now.
    JSON snapshot() const;
    /// The key of an "HWKXP" archive.
    static std::string key(std::string_view passphrase, std::string_view salt);

private:
    Task<std::string> decrypt(std::string archive, std::optional<std::string> passphrase);
    Task<BackupRestoreSummary> addAll(JSON payload);
    void applySettings(const JSON& settings);

    RecordStore& store_;
    BookmarkStore& bookmarks_;
    NoteStore& notes_;
    ConversationStore& conversations_;
    SettingsStore& settings_;
};

} // namespace Harnwick
