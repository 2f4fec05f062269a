#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/EncryptedBackupService.h"
#include "Features/Sync/PortableEncryption.h"
#include "Platform/Async/Concurrent.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

namespace {

constexpr std::string_view passphrase = "correct horse battery";

template <typename T>
T finished(Task<T> task) {
    Outcome<T> outcome;
    TaskScope scope;
    scope.spawn(captureOutcome(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); }));
    while (!outcome.isSet())
        MainLoop::runOnce();
    return outcome.take();
}

/// One profile for all inputs, as making a store takes longer than most restores.
struct Library {
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    EncryptedBackupService backup{store, bookmarks, notes, conversations, settings};
};

/// The form that an older program sealed: the passphrase's HKDF key, which is quick to derive.
std::string sealedAsOlder(std::string_view payload) {
    const auto salt = std::string(16, 's');
    return std::string(EncryptedBackupService::passphraseMagic) + salt +
           AESGCM::seal(payload, EncryptedBackupService::key(passphrase, salt));
}

} // namespace

/// A backup file that the user picks. After the first byte comes either what a backup holds, which is sealed here so
/// that the restore gets past the decryption, or a whole file as read from the disk. A restore that fails adds
/// nothing and says why; one that succeeds adds no more than the backup holds, and only web addresses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string archive;
    if (data[0] % 2 == 0) {
        archive = sealedAsOlder(rest);
    } else {
        // One that needs this computer's keyring, which a fuzzer has none of; a passphrase's key takes a tenth of a
        // second to derive, so only files near its length are worth the wait.
        if (rest.starts_with(EncryptedBackupService::deviceMagic) ||
            (rest.starts_with(PortableEncryption::magic) && rest.size() > 4096))
            return 0;
        archive = std::string(rest);
    }

    static Library library;
    library.settings.saveAIChats.set(true);
    library.settings.cloudPolicy.set(CloudAIPolicy::cloudFirst);
    const auto bookmarksBefore = library.bookmarks.bookmarks().size();
    const auto notesBefore = library.notes.all().size();
    const auto withPassphrase = data[0] % 4 < 2 ? std::optional<std::string>(passphrase) : std::nullopt;
    BackupRestoreSummary summary;
    try {
        summary = finished(library.backup.restore(std::move(archive), withPassphrase));
    } catch (const std::exception& error) {
        require(Text::isValidUTF8(error.what()) && *error.what());
        require(library.bookmarks.bookmarks().size() == bookmarksBefore && library.notes.all().size() == notesBefore);
        require(library.settings.cloudPolicy.get() == CloudAIPolicy::cloudFirst);
        return 0;
    }
    const auto bookmarks = library.bookmarks.bookmarks();
    require(summary.bookmarks >= 0 &&
            bookmarksBefore + static_cast<std::size_t>(summary.bookmarks) >= bookmarks.size());
    // A note that is kept already is counted and not added again.
    const auto notes = library.notes.all().size();
    require(summary.notes >= 0 && notes >= notesBefore &&
            notesBefore + static_cast<std::size_t>(summary.notes) >= notes);
    require(summary.bookmarks + summary.skippedInvalidURLs <= static_cast<std::int64_t>(size));
    for (const auto& bookmark : bookmarks)
        require(URLValidator::url(bookmark.urlString).has_value() && Text::isValidUTF8(bookmark.title));
    require(library.settings.cloudPolicy.get() == CloudAIPolicy::never);
    return 0;
}
