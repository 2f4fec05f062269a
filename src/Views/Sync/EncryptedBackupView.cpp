#include "Features/Sync/PortableEncryption.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Desktop.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/Sync/SyncViews.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

/// Larger than any archive of a library within the store's limits.
constexpr std::size_t largestArchive = 500'000'000;

struct BackupScreen {
    Binding<std::string> passphrase = makeState<std::string>();
    Binding<std::string> message = makeState<std::string>();
    Binding<bool> working = makeState(false);
};

/// As typed, spaces at either end included, since the archive is sealed with exactly that. Blank means the device key.
std::optional<std::string> passphraseOf(const BackupScreen& screen) {
    auto typed = screen.passphrase.get();
    return Text::isBlank(typed) ? std::nullopt : std::optional(std::move(typed));
}

/// Restores with the passphrase as typed. Archives exported before it was kept as typed were sealed with it trimmed;
/// where the typed one does not open such a file, the trimmed one does.
Task<BackupRestoreSummary> restoreArchive(EncryptedBackupService& backup, std::string archive,
                                          std::optional<std::string> passphrase) {
    const auto trimmed = passphrase ? std::string(Text::trim(*passphrase)) : std::string();
    if (!passphrase || trimmed == *passphrase)
        co_return co_await backup.restore(std::move(archive), std::move(passphrase));
    try {
        co_return co_await backup.restore(archive, std::move(passphrase));
    } catch (const PortableEncryption::Error& error) {
        if (error.kind() != PortableEncryption::Error::Kind::authentication)
            throw;
    }
    co_return co_await backup.restore(std::move(archive), trimmed);
}

// Both run in the window's tasks, so that they end against the stores they began with when the screen closes first.

Task<> exportBackup(AppEnvironment& env, BackupScreen screen) {
    const ScopeExit done([screen] { screen.working.set(false); });
    screen.working.set(true);
    std::string archive;
    try {
        archive = co_await env.backupAndSync.backup.exportArchive(passphraseOf(screen));
    } catch (const std::exception& error) {
        screen.message.set(error.what());
        co_return;
    }
    screen.message.set(fmt::format("Backup is {} bytes. Choose where to save it. Keep the passphrase if you set one.",
                                   archive.size()));
    const auto file = co_await Desktop::chooseFileToSave("Harnwick-backup.hwkx");
    if (!file)
        co_return;
    try {
        co_await background([file = *file, archive = std::move(archive)] { Files::write(file, archive); });
    } catch (const std::exception& error) {
        screen.message.set(fmt::format("The backup couldn’t be saved: {}.", error.what()));
    }
}

Task<> restoreBackup(AppEnvironment& env, BackupScreen screen) {
    const auto file = co_await Desktop::chooseFileToOpen("Choose a Backup to Restore");
    if (!file)
        co_return;
    const ScopeExit done([screen] { screen.working.set(false); });
    screen.working.set(true);
    try {
        auto archive = co_await background([file = *file] {
            if (Files::size(file) > largestArchive)
                throw std::runtime_error("This file is far larger than any backup, so it wasn’t read.");
            return Files::read(file);
        });
        const auto summary =
            co_await restoreArchive(env.backupAndSync.backup, std::move(archive), passphraseOf(screen));
        screen.message.set(
            fmt::format("Restored {}, {}, {}. Skipped {}.", Text::counted(summary.bookmarks, "bookmark", "bookmarks"),
                        Text::counted(summary.notes, "note", "notes"), Text::counted(summary.chats, "chat", "chats"),
                        Text::counted(summary.skippedInvalidURLs, "invalid URL", "invalid URLs")));
    } catch (const FileError& error) {
        screen.message.set(fmt::format("The file couldn’t be read: {}.", error.what()));
    } catch (const std::exception& error) {
        screen.message.set(error.what());
    }
}

} // namespace

View EncryptedBackupView(AppEnvironment& env) {
    const BackupScreen screen;
    const auto idle = [screen] { return !screen.working.get(); };
    return Form(
        "Backup",
        {
            Section("", {FeatureStatusBanner("p6.backup")}),
            Section("",
                    {
                        TextField("Passphrase (12+ characters; empty for device-only backup)", screen.passphrase,
                                  {.isSecret = true, .shorterPlaceholders = {"Passphrase (12+ characters)"}}),
                        Wrap(8,
                             {
                                 Button("Export encrypted backup", Symbol("square.and.arrow.up"),
                                        [&env, screen] { env.backupAndSync.tasks.spawn(exportBackup(env, screen)); })
                                     .style("suggested-action")
                                     .enabled(idle),
                                 Button("Restore from file", Symbol("square.and.arrow.down"),
                                        [&env, screen] { env.backupAndSync.tasks.spawn(restoreBackup(env, screen)); })
                                     .enabled(idle),
                                 Spinner().visible(screen.working),
                             }),
                        Footnote("Backup includes deliberately saved bookmarks, notes, and a few settings. "
                                 "Chats, saved prompts, passwords, cookies, API keys, and browsing history "
                                 "are excluded. Saved notes and bookmarks may contain sensitive information "
                                 "you chose to keep. Restore validates URLs and refuses javascript: links."),
                        Label(screen.message, {.isSelectable = true}).identifier("backup.status").visible([screen] {
                            return !screen.message.get().empty();
                        }),
                        Label(tr("The last restore was cut short, so part of the backup it restored is missing. "
                                 "Restoring that backup again finishes it."))
                            .visible([&env, screen] {
                                return !screen.working.get() && env.backupAndSync.backup.wasCutShort();
                            }),
                    }),
        });
}

} // namespace Harnwick
