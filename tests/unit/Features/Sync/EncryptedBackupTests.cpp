#include "Core/Persistence/KeychainStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/EncryptedBackupService.h"
#include "Features/Sync/PortableEncryption.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/TestKeyring.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

constexpr std::string_view passphrase = "correct horse battery";

/// One profile's library and its backups.
struct Library {
    Library() {
        TestKeyring::shared().start();
        settings.saveAIChats.set(true);
    }

    std::string exported(std::optional<std::string> with = std::string(passphrase)) {
        return wait(backup.exportArchive(std::move(with)));
    }

    BackupRestoreSummary restored(std::string archive, std::optional<std::string> with = std::string(passphrase)) {
        return wait(backup.restore(std::move(archive), std::move(with)));
    }

    /// The sentence of a restore that fails, which must leave the library as it was.
    std::string failure(std::string archive, std::optional<std::string> with = std::string(passphrase)) {
        const auto bookmarkCount = bookmarks.bookmarks().size();
        const auto noteCount = notes.all().size();
        const auto appearance = settings.appearance.get();
        try {
            restored(std::move(archive), std::move(with));
        } catch (const std::exception& error) {
            EXPECT_EQ(bookmarks.bookmarks().size(), bookmarkCount);
            EXPECT_EQ(notes.all().size(), noteCount);
            EXPECT_EQ(settings.appearance.get(), appearance);
            return error.what();
        }
        ADD_FAILURE() << "the restore succeeded";
        return {};
    }

    /// An archive of the read-only form, sealed as an older program did.
    static std::string hkdfArchive(const JSON& payload, std::string_view with = passphrase) {
        const auto salt = std::string(16, 's');
        return "HWKXP" + salt + AESGCM::seal(jsonText(payload), EncryptedBackupService::key(with, salt));
    }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    EncryptedBackupService backup{store, bookmarks, notes, conversations, settings};
};

class Backup : public testing::Test, public Library {};

TEST_F(Backup, ExportsThePassphraseFormAndRestoresItElsewhereWithTagsAndQuotes) {
    bookmarks.add(URL("https://kettle.example/descale"), "Descaling", std::nullopt, {"home", "kitchen"});
    notes.create({.title = "Quote", .markdown = "", .sourceURL = URL("https://kettle.example/"), .quote = "Boil"});
    settings.appearance.set(AppearanceMode::oled);

    const auto archive = exported();
    ASSERT_EQ(archive.substr(0, 5), "HWKX2");
    const auto plainText = PortableEncryption::open(archive, passphrase);
    EXPECT_EQ(archive.size(), plainText.size() + 49);
    const auto payload = parseJSON(plainText).value();
    EXPECT_EQ(jsonText(payload), plainText) << "sorted keys, no white space";
    EXPECT_EQ(payload["iCloud"], false);
    EXPECT_EQ(payload["chats"], JSON::array());
    EXPECT_EQ(payload["prompts"], JSON::array());
    EXPECT_EQ(payload["settings"].size(), 9);
    EXPECT_EQ(payload["settings"]["appearance"], "oled");
    EXPECT_EQ(payload["bookmarks"][0]["tags"], "home,kitchen");
    EXPECT_EQ(payload["notes"][0]["quote"], "Boil");
    EXPECT_THAT(payload["exportedAt"].get<std::string>(), testing::MatchesRegex("[0-9-]{10}T[0-9:]{8}Z"));

    Library other;
    other.settings.cloudPolicy.set(CloudAIPolicy::cloudFirst);
    EXPECT_EQ(other.restored(archive), (BackupRestoreSummary{.bookmarks = 1, .notes = 1}));
    EXPECT_THAT(other.bookmarks.bookmarks().front().tags, ElementsAre("home", "kitchen"));
    EXPECT_EQ(other.notes.all().front().quote, "Boil");
    EXPECT_EQ(other.notes.all().front().markdown, "");
    EXPECT_EQ(other.settings.appearance.get(), AppearanceMode::oled);
    EXPECT_EQ(other.settings.cloudPolicy.get(), CloudAIPolicy::never);
    // Again: the bookmark and the note are there, counted and not added twice.
    EXPECT_EQ(other.restored(archive), (BackupRestoreSummary{.bookmarks = 1, .notes = 1}));
    EXPECT_THAT(other.bookmarks.bookmarks(), SizeIs(1));
    EXPECT_THAT(other.notes.all(), SizeIs(1));
}

TEST_F(Backup, SealsABlankPassphraseWithThisComputersKey) {
    bookmarks.add(URL("https://kettle.example/"), "Kettle");
    const auto archive = exported(" \n\t ");
    ASSERT_EQ(archive.substr(0, 5), "HWKX1");
    EXPECT_EQ(restored(archive, "whatever is typed").bookmarks, 1);
    EXPECT_EQ(restored(archive, std::nullopt).bookmarks, 1);

    wait(KeychainStore::remove("askqdg-uiuzdzd-vmq"));
    EXPECT_EQ(failure(archive, std::nullopt), "This backup couldn’t be decrypted with this computer’s key. It was made "
                                              "on another computer or profile, or it was changed.");
    TestKeyring::shared().stop();
    EXPECT_THAT(failure(archive, std::nullopt), testing::StartsWith("The keyring is locked or missing"));
    TestKeyring::shared().start();
}

TEST_F(Backup, RestoresAnOlderArchiveByTheRulesOfEachKind) {
    settings.accent.set(AccentChoice::grape);
    const JSON payload = {
        {"app", "Harnwick"},
        {"bookmarks",
         {{{"title", "Kettle"}, {"url", "https://kettle.example/"}, {"tags", "home,,kitchen"}},
          {{"url", "https://untitled.example/x"}},
          {{"title", "Night"}, {"url", "javascript:void(0)"}},
          {{"title", "No address"}}}},
        {"notes",
         {{{"title", "A note"}, {"markdown", "Body"}, {"sourceURL", ""}, {"sourceTitle", ""}},
          {{"title", "Quoted"}, {"markdown", ""}, {"quote", "Only the quote"}},
          {{"title", "No body"}}}},
        {"chats",
         {{{"title", "Private"}, {"isPrivate", true}, {"messages", {{{"role", "user"}, {"content", "hidden"}}}}},
          {{"title", "Kept"},
           {"isPrivate", false},
           {"url", "https://kettle.example/"},
           {"messages", {{{"role", "user"}, {"content", "Why?"}}, {{"role", "assistant"}, {"content", "Scale."}}}}}}},
        {"prompts", {{{"title", "Blank"}, {"body", "   "}}, {{"body", " Summarise "}}}},
        {"settings", {{"appearance", "dark"}, {"accent", "magenta"}, {"searchEngineID", ""}}},
    };
    const auto summary = restored(hkdfArchive(payload));
    EXPECT_EQ(summary,
              (BackupRestoreSummary{.bookmarks = 2, .notes = 2, .chats = 1, .prompts = 1, .skippedInvalidURLs = 2}));
    EXPECT_THAT(bookmarks.bookmarks("kettle").front().tags, ElementsAre("home", "kitchen"));
    EXPECT_EQ(bookmarks.bookmarks("untitled").front().title, "untitled.example");
    EXPECT_EQ(notes.all().size(), 2);
    const auto recent = conversations.recent();
    ASSERT_THAT(recent, SizeIs(1));
    EXPECT_THAT(conversations.messages(recent.front()), SizeIs(2));
    EXPECT_THAT(store.table<SavedPrompt>().all(), ElementsAre(testing::Field(&SavedPrompt::body, " Summarise ")));
    EXPECT_EQ(settings.appearance.get(), AppearanceMode::dark);
    EXPECT_EQ(settings.accent.get(), AccentChoice::grape);
    EXPECT_EQ(settings.searchEngineID.get(), "duckduckgo");
    EXPECT_EQ(settings.cloudPolicy.get(), CloudAIPolicy::never);

    EXPECT_EQ(restored(hkdfArchive(payload)).bookmarks, 2);
    EXPECT_THAT(bookmarks.bookmarks(), SizeIs(2));
    EXPECT_THAT(notes.all(), SizeIs(2));
}

TEST_F(Backup, RestoringAnArchiveAgainAddsNothingTwiceAndCountsEveryKindAsTheFirstTime) {
    // Each kind with two entries that differ in one thing only, which are two entries and not one kept twice.
    const auto chat = [](std::string_view model) {
        return JSON{{"title", "Kettles"},
                    {"messages",
                     {{{"role", "user"}, {"content", "Why descale?"}},
                      {{"role", "assistant"}, {"content", "Scale."}, {"model", model}}}}};
    };
    const std::tuple<std::string, JSON, std::function<std::size_t()>, std::int64_t BackupRestoreSummary::*> kinds[] = {
        {"bookmarks",
         {{{"title", "Kettle"}, {"url", "https://kettle.example/"}},
          {{"title", "Kettle"}, {"url", "https://tea.example/"}}},
         [&] { return bookmarks.bookmarks().size(); },
         &BackupRestoreSummary::bookmarks},
        {"notes",
         {{{"title", "Descale"}, {"markdown", "Monthly."}, {"sourceURL", "https://kettle.example/"}},
          {{"title", "Descale"}, {"markdown", "Monthly."}}},
         [&] { return notes.all().size(); },
         &BackupRestoreSummary::notes},
        {"chats",
         {chat("demo"), chat("other")},
         [&] { return conversations.recent().size(); },
         &BackupRestoreSummary::chats},
        {"prompts",
         {{{"title", "Summary"}, {"body", "Summarise."}}, {{"title", "Short"}, {"body", "Summarise."}}},
         [&] { return store.table<SavedPrompt>().all().size(); },
         &BackupRestoreSummary::prompts},
    };
    for (const auto& [kind, entries, count, field] : kinds) {
        SCOPED_TRACE(kind);
        const auto archive = hkdfArchive({{kind, entries}});
        EXPECT_EQ(restored(archive).*field, 2);
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(restored(archive).*field, 2);
        EXPECT_EQ(count(), 2);
    }
    EXPECT_EQ(store.table<AIMessage>().count(), 4) << "no message added to a kept chat";
    // While chats are not kept, none is counted, kept from before or not.
    settings.saveAIChats.set(false);
    EXPECT_EQ(restored(hkdfArchive({{"chats", {chat("demo"), chat("new")}}})).chats, 0);
    EXPECT_EQ(conversations.recent().size(), 2);
}

TEST_F(Backup, RefusesEachKindOfBadFileWithItsSentenceAndChangesNothing) {
    bookmarks.add(URL("https://kettle.example/"), "Kettle");
    const auto good = exported();
    const auto authentication = "The file couldn’t be decrypted. The passphrase is wrong, or the file was changed.";
    const auto corrupt = "The file couldn’t be opened: it is incomplete or damaged, or no passphrase was given.";
    const JSON cloud = {{"iCloud", true}, {"bookmarks", {{{"url", "https://cloud.example/"}}}}};
    const auto notABackup = "This file is not a Veltrose backup. Nothing was restored.";
    const std::tuple<std::string, std::string, std::optional<std::string>, std::string> rows[] = {
        {"plain text", "just some text", std::string(passphrase), notABackup},
        {"empty", "", std::nullopt, notABackup},
        {"HWKXP and 16 bytes", "HWKXP" + std::string(16, 'x'), std::string(passphrase),
         "This backup is truncated: it ends before what it holds begins. Nothing was restored."},
        {"HWKXP without a passphrase", "HWKXP" + std::string(17, 'x'), std::nullopt,
         "This backup needs the passphrase used when it was created."},
        {"HWKXP with a wrong one", hkdfArchive(JSON::object(), "another passphrase"), std::string(passphrase),
         authentication},
        {"iCloud", hkdfArchive(cloud), std::string(passphrase),
         "This archive claims to be iCloud data. Restore refuses it."},
        {"a JSON array", hkdfArchive(JSON::array({1, 2})), std::string(passphrase),
         "The backup was decrypted, but what it holds is not backup JSON, which is one JSON object. Nothing was "
         "restored."},
        {"not JSON", PortableEncryption::seal("not json", passphrase), std::string(passphrase),
         "The backup was decrypted, but what it holds is not valid JSON. Nothing was restored."},
        {"HWKX2 of 48 bytes", good.substr(0, 48), std::string(passphrase), corrupt},
        {"HWKX2 without a passphrase", good, std::nullopt, corrupt},
        {"HWKX2 with a wrong one", good, "correct horse battery!", authentication},
    };
    for (const auto& [name, archive, with, sentence] : rows)
        EXPECT_EQ(failure(archive, with), sentence) << name;

    // Any single bit, in each part of the file.
    for (const std::size_t offset :
         {std::size_t{2}, std::size_t{10}, std::size_t{30}, std::size_t{60}, good.size() - 3}) {
        auto changed = good;
        changed[offset] = static_cast<char>(changed[offset] ^ 1);
        EXPECT_FALSE(failure(changed).empty()) << offset;
    }
}

TEST_F(Backup, RefusesAShortPassphraseBeforeAnythingIsSealed) {
    try {
        exported("ééééééééééé");
        ADD_FAILURE() << "exported with eleven characters";
    } catch (const HarnwickError& error) {
        EXPECT_STREQ(error.what(),
                     "Use a passphrase of at least 12 characters. Keep it safe; Veltrose cannot recover it.");
    }
    EXPECT_EQ(exported("éééééééééééé").substr(0, 5), "HWKX2");
}

} // namespace
} // namespace Harnwick
