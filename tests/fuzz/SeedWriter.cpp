#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Features/Sync/EncryptedBackupService.h"
#include "Features/Sync/SyncLibrary.h"
#include "Platform/Async/Concurrent.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"

#include <cstdio>
#include <filesystem>

/// Usage: SeedWriter CORPUS FOLDER
///
/// Writes the seeds of the fuzzers of backups, sync files and site settings as this program's own code makes them:
/// a backup of a small library, sealed with a passphrase and as it holds it, that library as a sync file holds it,
/// and exceptions for a few sites as the settings file keeps them.
using namespace Harnwick;

namespace {

template <typename T>
T finished(Task<T> task) {
    Outcome<T> outcome;
    TaskScope scope;
    scope.spawn(captureOutcome(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); }));
    while (!outcome.isSet())
        MainLoop::runOnce();
    return outcome.take();
}

void write(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    Files::write(file, bytes);
    std::printf("%s: %zu bytes\n", file.c_str(), bytes.size());
}

} // namespace

int main(int count, char** arguments) {
    if (count != 2) {
        std::fprintf(stderr, "Usage: SeedWriter CORPUS-FOLDER\n");
        return 2;
    }
    const std::filesystem::path corpus = arguments[1];

    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    EncryptedBackupService backup{store, bookmarks, notes, conversations, settings};
    bookmarks.add(URL("https://kettle.example/descale?step=2&lang=de"), "Entkalken – Schritt 2", std::nullopt,
                  {"home", "kitchen"});
    bookmarks.add(URL("https://日本.example/"), "日本語のページ", std::nullopt, {});
    notes.create({.title = "Quote",
                  .markdown = "**Boil** it twice.\n\n- once\n- again",
                  .sourceURL = URL("https://kettle.example/"),
                  .sourceTitle = "Kettles",
                  .quote = "Boil"});
    notes.create({.title = "Plain", .markdown = ""});

    // The first byte of a backup's seed says what follows: what it holds, or the whole file.
    write(corpus / "Backup/payload", std::string(1, '\0') + jsonText(backup.snapshot()));
    write(corpus / "Backup/sealed", "\x01" + finished(backup.exportArchive("correct horse battery")));

    SyncLibrary library;
    for (const auto& bookmark : bookmarks.bookmarks())
        library.bookmarks.push_back({bookmark.urlString, bookmark.title, bookmark.tags});
    for (const auto& note : notes.all()) {
        library.notes.push_back({note.title, note.markdown, note.sourceURLString, note.sourceTitle, note.quote});
    }
    write(corpus / "SyncLibrary/library", library.encoded());
    write(corpus / "SyncLibrary/empty", SyncLibrary().encoded());

    UserDefaults siteDefaults;
    SiteSettingsStore sites(siteDefaults);
    sites.update("www.example.co.uk", [](SiteShieldSettings& each) { each.blockScripts = true; });
    sites.update("alice.github.io", [](SiteShieldSettings& each) { each.shieldsDown = true; });
    sites.update("192.168.1.20", [](SiteShieldSettings& each) { each.forgetOnClose = true; });
    const auto stored = jsonText(siteDefaults.value("hwkx.siteShields.v1"));
    write(corpus / "SiteSettings/sites",
          stored +
              "\nwww.example.co.uk\nbob.github.io\ngithub.io\nALICE.GitHub.IO.\n192.168.1.20\nxn--wgv71a.example\n\n");
    // As a build before the public-suffix list stored it: under the last two labels.
    write(corpus / "SiteSettings/former", R"({"github.io":{"blockScripts":true,"forgetOnClose":false,)"
                                          R"("shieldsDown":false}})"
                                          "\nalice.github.io\ngithub.io\nbob.github.io\n");
    return 0;
}
