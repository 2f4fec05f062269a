#include "Features/Sync/PortableEncryption.h"
#include "Features/Sync/SyncFolder.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Desktop.h"
#include "Platform/UI/UI.h"
#include "Views/Sync/SyncViews.h"

#include <fmt/format.h>

#include <cerrno>

namespace Harnwick {

using namespace UI;

namespace {

struct SyncScreen {
    Binding<std::string> passphrase = makeState<std::string>();
    Binding<std::string> confirmation = makeState<std::string>();
    Binding<bool> busy = makeState(false);
    Binding<std::string> message = makeState<std::string>();
};

/// What to do about a sync that failed, to follow its cause; empty where the cause says it all.
std::string adviceFor(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const SyncFolder::WriteError*>(&error)) {
        switch (failure->code()) {
        case ENOSPC:
        case EDQUOT: return "Free some space on the disk that holds the sync folder, then sync again.";
        case EROFS:
        case EACCES:
        case EPERM: return "Choose a folder that this computer can write to, then sync again.";
        default: return "";
        }
    }
    // A wrong passphrase, or a file that its provider has not finished downloading.
    if (const auto* failure = dynamic_cast<const PortableEncryption::Error*>(&error);
        failure && failure->kind() != PortableEncryption::Error::Kind::randomness)
        return "Check the passphrase and wait for your file provider to download every sync file.";
    return "";
}

/// What the device's file lacks, after the library that it publishes.
std::string leftOutClause(const LibrarySyncService::Outcome& result) {
    std::vector<std::string> parts;
    if (result.bookmarksLeftOut > 0)
        parts.push_back(Text::counted(result.bookmarksLeftOut, "bookmark", "bookmarks"));
    if (result.notesLeftOut > 0)
        parts.push_back(Text::counted(result.notesLeftOut, "note", "notes"));
    if (parts.empty())
        return {};
    return fmt::format(", leaving out {} that would make its sync file larger than 20,000,000 bytes",
                       Text::join(parts, " and "));
}

/// Runs in the window's tasks, so that a sync ends against its stores also when the screen has closed first.
Task<> chooseFolderAndSync(AppEnvironment& env, SyncScreen screen) {
    const auto folder = co_await Desktop::chooseFolder("Choose the Sync Folder");
    if (!folder)
        co_return;
    screen.busy.set(true);
    std::string outcome;
    try {
        const auto result = co_await env.backupAndSync.sync.sync(*folder, screen.passphrase.get());
        outcome = fmt::format("Sync complete. Added {} and published this device’s library{}. Run sync on your "
                              "other devices to receive it.",
                              Text::counted(result.added, "item", "items"), leftOutClause(result));
    } catch (const std::exception& error) {
        // The cause first, then what to do about it.
        const auto advice = adviceFor(error);
        outcome = fmt::format("Sync did not complete. {}{}{}", error.what(), advice.empty() ? "" : " ", advice);
    }
    screen.message.set(std::move(outcome));
    screen.busy.set(false);
    screen.passphrase.set("");
    screen.confirmation.set("");
}

} // namespace

View LibrarySyncView(AppEnvironment& env) {
    const SyncScreen screen;
    const auto canSync = [screen] {
        const auto& passphrase = screen.passphrase.get();
        return !screen.busy.get() && Text::isLongerThan(passphrase, PortableEncryption::minimumPassphraseLength - 1) &&
               passphrase == screen.confirmation.get();
    };
    const auto start = [&env, screen] { env.backupAndSync.tasks.spawn(chooseFolderAndSync(env, screen)); };
    return Form(
        "Library Sync",
        {
            Section("Encrypted library sync",
                    {
                        Footnote("Merge saved bookmarks and notes across your devices using the same folder and "
                                 "passphrase. Choose a dedicated folder that a file provider or a synced folder "
                                 "makes available on every device."),
                        TextField("Passphrase (12 or more characters)", screen.passphrase, {.isSecret = true}),
                        TextField("Confirm passphrase", screen.confirmation, {.isSecret = true}),
                        Button("Choose folder and sync now", Symbol("folder"), start)
                            .style("suggested-action")
                            .align(Align::start)
                            .enabled(canSync),
                        HStack(8, {Spinner(), Label("Syncing library…")}).visible(screen.busy),
                        Label(screen.message, {.isSelectable = true}).identifier("sync.status").visible([screen] {
                            return !screen.message.get().empty();
                        }),
                    }),
            Section("You control what leaves this device",
                    {
                        Footnote("Only deliberately saved bookmarks and notes are included. History, tabs, cookies, "
                                 "chats, downloaded pages, passwords, and API keys are never included."),
                        Footnote("Run Sync now on each device after your file provider has finished uploading. This "
                                 "is manual, additive sync: deletions stay local and may be restored by another "
                                 "device. Edited notes are kept as separate versions; existing bookmark titles stay "
                                 "local. No background sync runs."),
                        Footnote("The folder contains encrypted files. Anyone with the passphrase and folder access "
                                 "can read or add library data. Keep the passphrase safe; there is no recovery "
                                 "service. To start over, choose a new empty folder on every device."),
                    }),
            Section("", {Link("Create a separate encrypted backup", [&env] { return EncryptedBackupView(env); },
                              {.symbol = Symbol("lock")})}),
        });
}

} // namespace Harnwick
