#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/LibrarySyncService.h"
#include "Features/Sync/PortableEncryption.h"
#include "Features/Sync/SyncFolder.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <fstream>

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

constexpr std::string_view syncPassphrase = "correct horse battery";

/// One computer's library and its sync.
struct Profile {
    RecordStore store;
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    UserDefaults defaults;
    LibrarySyncService sync{store, bookmarks, notes, defaults};

    std::int64_t run(const Path& folder, std::string_view with = syncPassphrase) { return outcome(folder, with).added; }

    LibrarySyncService::Outcome outcome(const Path& folder, std::string_view with = syncPassphrase) {
        return wait(sync.sync(folder, std::string(with)));
    }

    /// The sentence of a sync that fails.
    std::string failure(const Path& folder, std::string_view with = syncPassphrase) {
        try {
            run(folder, with);
        } catch (const std::exception& error) {
            return error.what();
        }
        ADD_FAILURE() << "the sync succeeded";
        return {};
    }
};

std::vector<std::string> syncFilesIn(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& path : Files::list(folder))
        names.push_back(path.filename().string());
    return names;
}

std::string sealedLibrary(const std::string& json) {
    return PortableEncryption::seal(json, syncPassphrase);
}

void put(const Path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(LibrarySync, PublishesThisComputersLibraryAndBringsItToAnother) {
    TemporaryDirectory folder;
    Profile a;
    a.bookmarks.add(URL("https://first.example/"), "First");
    a.bookmarks.add(URL("https://second.example/page"), "Second", std::nullopt, {"reading", "later"});
    a.bookmarks.add(URL("file:///etc/passwd"), "A file");
    // An address in a form that the validator rewrites, as notes from other programs can have.
    const std::string source = "HTTPS://Notes.EXAMPLE/Page";
    ASSERT_NE(URLValidator::url(source)->string(), source);
    a.notes.create({.title = "Kettle", .markdown = "Descale monthly.", .sourceURL = URL(source), .quote = "Limescale"});

    EXPECT_EQ(a.run(folder.path()), 0);
    ASSERT_THAT(syncFilesIn(folder.path()), ElementsAre("Veltrose-Library-" + a.sync.deviceID() + ".veltrosesync"));
    EXPECT_TRUE(UUID::parse(a.sync.deviceID()));
    EXPECT_EQ(a.sync.deviceID(), UUID::parse(a.sync.deviceID())->string());
    EXPECT_EQ(a.defaults.get<std::string>("hwkx.sync.device"), a.sync.deviceID());
    const auto own = SyncLibrary::decode(
        PortableEncryption::open(Files::read(folder.path() / syncFilesIn(folder.path()).front()), syncPassphrase));
    EXPECT_THAT(own.bookmarks, SizeIs(2)) << "the file: bookmark stays at home";
    EXPECT_THAT(own.notes, SizeIs(1));

    Profile b;
    EXPECT_EQ(b.run(folder.path()), 3);
    EXPECT_EQ(b.run(folder.path()), 0);
    EXPECT_EQ(b.run(folder.path()), 0);
    EXPECT_EQ(a.run(folder.path()), 0) << "the other's copy of the note is the same note";
    EXPECT_THAT(b.notes.all(), SizeIs(1));
    EXPECT_THAT(a.notes.all(), SizeIs(1));
    EXPECT_THAT(b.bookmarks.bookmarks(), SizeIs(2));
    ASSERT_THAT(b.notes.all(), SizeIs(1));
    EXPECT_EQ(b.notes.all().front().quote, "Limescale");
    ASSERT_THAT(b.bookmarks.bookmarks("second"), SizeIs(1));
    EXPECT_THAT(b.bookmarks.bookmarks("second").front().tags, ElementsAre("reading", "later"));
    EXPECT_THAT(syncFilesIn(folder.path()), SizeIs(2));

    // Another passphrase: nothing merged and no file of its own.
    TemporaryDirectory other;
    std::filesystem::copy(folder.path(), other.path(), std::filesystem::copy_options::recursive);
    Profile c;
    EXPECT_THAT(c.failure(other.path(), "a different passphrase"), HasSubstr("The passphrase is wrong"));
    EXPECT_THAT(c.bookmarks.bookmarks(), SizeIs(0));
    EXPECT_FALSE(c.sync.busy().get());
    EXPECT_THAT(syncFilesIn(other.path()), SizeIs(2));
}

TEST(LibrarySync, RefusesAShortPassphraseAndASecondSyncWithoutTouchingTheFirst) {
    TemporaryDirectory folder;
    Profile a;
    EXPECT_EQ(a.failure(folder.path(), "eleven char"),
              "Use the same passphrase of at least 12 characters on every device.");

    Outcome<LibrarySyncService::Outcome> first;
    TaskScope scope;
    scope.spawn(captureOutcome(a.sync.sync(folder.path(), std::string(syncPassphrase)),
                               [&](Outcome<LibrarySyncService::Outcome> result) { first = std::move(result); }));
    EXPECT_TRUE(a.sync.busy().get());
    EXPECT_EQ(a.failure(folder.path()), "A sync is already running.");
    EXPECT_TRUE(a.sync.busy().get());
    runUntil([&] { return first.isSet(); });
    EXPECT_EQ(first.take().added, 0);
    EXPECT_FALSE(a.sync.busy().get());
}

TEST(LibrarySync, TwoWindowsThatSyncAtOnceLeaveTheirFileWhole) {
    TemporaryDirectory folder;
    Profile profile;
    for (int index = 0; index < 200; ++index)
        profile.bookmarks.add(URL(fmt::format("https://site{}.example/", index)), fmt::format("Site {}", index));
    // A second window of the same profile has its own service over the same stores and identifier.
    LibrarySyncService other(profile.store, profile.bookmarks, profile.notes, profile.defaults);
    ASSERT_EQ(other.deviceID(), profile.sync.deviceID());
    std::vector<Outcome<LibrarySyncService::Outcome>> outcomes(2);
    TaskScope scope;
    scope.spawn(captureOutcome(profile.sync.sync(folder.path(), std::string(syncPassphrase)),
                               [&](Outcome<LibrarySyncService::Outcome> result) { outcomes[0] = std::move(result); }));
    scope.spawn(captureOutcome(other.sync(folder.path(), std::string(syncPassphrase)),
                               [&](Outcome<LibrarySyncService::Outcome> result) { outcomes[1] = std::move(result); }));
    EXPECT_TRUE(profile.sync.busy().get() && other.busy().get());
    runUntil([&] { return outcomes[0].isSet() && outcomes[1].isSet(); });
    EXPECT_EQ(outcomes[0].take().added, 0);
    EXPECT_EQ(outcomes[1].take().added, 0);
    const auto files = syncFilesIn(folder.path());
    ASSERT_THAT(files, SizeIs(1)) << "no temporary file is left behind";
    const auto own =
        SyncLibrary::decode(PortableEncryption::open(Files::read(folder.path() / files[0]), syncPassphrase));
    EXPECT_THAT(own.bookmarks, SizeIs(200));
}

TEST(LibrarySync, ReadsUpToSixtyFourFilesInTheOrderOfTheirNames) {
    TemporaryDirectory folder;
    for (const auto* name : {"Veltrose-Library-b.veltrosesync", "Veltrose-Library-B.veltrosesync",
                             "Veltrose-Library-\u00e9.veltrosesync", "Veltrose-Library-a.veltrosesync", "notes.txt"})
        put(folder.path() / name, "x");
    EXPECT_THAT(SyncFolder::syncFiles(folder.path()),
                ElementsAre("Veltrose-Library-B.veltrosesync", "Veltrose-Library-a.veltrosesync",
                            "Veltrose-Library-b.veltrosesync", "Veltrose-Library-\u00e9.veltrosesync"));
    for (int index = 0; index < 60; ++index)
        put(folder.path() / fmt::format("Veltrose-Library-{:02}.veltrosesync", index), "x");
    EXPECT_THAT(SyncFolder::syncFiles(folder.path()), SizeIs(64));
    put(folder.path() / "Veltrose-Library-last.veltrosesync", "x");
    EXPECT_THROW(SyncFolder::syncFiles(folder.path()), HarnwickError);
}

/// A library of one note that seals into exactly 20,000,000 bytes, the most that a sync file may hold.
std::string largestSyncFile() {
    const std::string head = R"({"version":1,"bookmarks":[],"notes":[{"title":"Big","markdown":")";
    const std::string tail = R"("}]})";
    return sealedLibrary(head + std::string(20'000'000 - 49 - head.size() - tail.size(), 'x') + tail);
}

TEST(LibrarySync, EndsEveryKindOfBadFolderWithItsSentence) {
    const auto empty = sealedLibrary(R"({"version":1,"bookmarks":[],"notes":[]})");
    const auto largest = largestSyncFile();
    ASSERT_EQ(largest.size(), 20'000'000);

    struct Case {
        std::string name;
        std::function<void(const Path&)> prepare;
        std::string sentence; // Empty for a sync that succeeds.
        std::int64_t added = 0;
    };
    const std::string oneBookmark =
        R"({"version":1,"bookmarks":[{"url":"https://a.example/","title":"A","tags":[]}],"notes":[]})";
    const std::string notAuthentic =
        "The file couldn’t be decrypted. The passphrase is wrong, or the file was changed.";
    const auto sealed = [](std::string json, void (*damage)(std::string&)) {
        return [json, damage](const Path& folder) {
            auto file = sealedLibrary(json);
            damage(file);
            put(folder / "Veltrose-Library-a.veltrosesync", file);
        };
    };
    const auto files = [&](int count) {
        return [&, count](const Path& folder) {
            for (int index = 0; index < count; ++index)
                put(folder / fmt::format("Veltrose-Library-{:02}.veltrosesync", index), empty);
        };
    };
    const Case cases[] = {
        {"65 files", files(65),
         "Too many sync files in this folder: it holds 65, and a sync reads at most 64. Remove the files of devices "
         "that no longer sync, then sync again."},
        {"a link",
         [&](const Path& folder) {
             put(folder / "target", empty);
             std::filesystem::create_symlink(folder / "target", folder / "Veltrose-Library-link.veltrosesync");
         },
         "The sync file “Veltrose-Library-link.veltrosesync” is a symbolic link, which sync doesn’t follow."},
        {"a pipe", [](const Path& folder) { mkfifo((folder / "Veltrose-Library-pipe.veltrosesync").c_str(), 0600); },
         "The sync file “Veltrose-Library-pipe.veltrosesync” is not a regular file."},
        {"20,000,000 bytes", [&](const Path& folder) { put(folder / "Veltrose-Library-big.veltrosesync", largest); },
         "", 1},
        {"20,000,001 bytes",
         [&](const Path& folder) { put(folder / "Veltrose-Library-big.veltrosesync", largest + "x"); },
         "The sync file “Veltrose-Library-big.veltrosesync” is larger than 20,000,000 bytes."},
        {"names of another case",
         [&](const Path& folder) {
             put(folder / "veltrose-library-x.veltrosesync", "junk");
             put(folder / "Veltrose-Library-x.VELTROSESYNC", "junk");
         },
         ""},
        {"a damaged file", [](const Path& folder) { put(folder / "Veltrose-Library-<b>&_.veltrosesync", "HWKX2"); },
         "The file couldn’t be opened: it is incomplete or damaged, or no passphrase was given."},
        // What these hold is read before their end, where the tag is: none of it is merged, whatever it made of the
        // decoding, and the file fails for its tag. The first holds a library, the others no JSON.
        {"a library with a changed tag", sealed(oneBookmark, [](std::string& file) { file.back() ^= 1; }),
         notAuthentic},
        {"a library cut short", sealed(oneBookmark, [](std::string& file) { file.resize(file.size() - 20); }),
         notAuthentic},
        {"another passphrase",
         [&](const Path& folder) {
             put(folder / "Veltrose-Library-a.veltrosesync",
                 PortableEncryption::seal(oneBookmark, "another passphrase"));
         },
         notAuthentic},
        {"no JSON with a changed tag", sealed("{not json", [](std::string& file) { file.back() ^= 1; }), notAuthentic},
        {"no JSON", sealed("{not json", [](std::string&) {}),
         "A sync file couldn’t be read: what it holds is not a sync library."},
    };
    for (const auto& each : cases) {
        TemporaryDirectory folder;
        each.prepare(folder.path());
        const auto before = syncFilesIn(folder.path()).size();
        Profile profile;
        if (each.sentence.empty()) {
            EXPECT_EQ(profile.run(folder.path()), each.added) << each.name;
            EXPECT_EQ(syncFilesIn(folder.path()).size(), before + 1) << each.name;
        } else {
            EXPECT_EQ(profile.failure(folder.path()), each.sentence) << each.name;
            EXPECT_EQ(syncFilesIn(folder.path()).size(), before) << each.name;
            EXPECT_THAT(profile.bookmarks.bookmarks(), SizeIs(0)) << each.name;
        }
        EXPECT_FALSE(profile.sync.busy().get()) << each.name;
    }
}

TEST(LibrarySync, PublishesWhatFitsWhenWhatItMergedWouldOutgrowASyncFile) {
    using Outcome = LibrarySyncService::Outcome;
    TemporaryDirectory folder;
    put(folder.path() / "Veltrose-Library-other.veltrosesync", largestSyncFile());
    Profile profile;
    profile.bookmarks.add(URL("https://kettle.example/"), "Kettle");
    profile.notes.create({.title = "Descale", .markdown = "Monthly."});

    EXPECT_EQ(profile.outcome(folder.path()), (Outcome{.added = 1, .notesLeftOut = 1}));
    const auto own = folder.path() / SyncFileName::of(profile.sync.deviceID());
    ASSERT_TRUE(Files::exists(own));
    const auto published = SyncLibrary::decode(PortableEncryption::open(Files::read(own), syncPassphrase));
    ASSERT_THAT(published.bookmarks, SizeIs(1));
    EXPECT_EQ(published.bookmarks[0].url, "https://kettle.example/");
    ASSERT_THAT(published.notes, SizeIs(1));
    EXPECT_EQ(published.notes[0].title, "Descale");
    EXPECT_THAT(profile.notes.all(), SizeIs(2)) << "what is left out of the file stays in the library";

    // Every later sync publishes too, also into a fresh folder.
    EXPECT_EQ(profile.outcome(folder.path()), (Outcome{.notesLeftOut = 1}));
    TemporaryDirectory fresh;
    EXPECT_EQ(profile.outcome(fresh.path()), (Outcome{.notesLeftOut = 1}));
    EXPECT_THAT(syncFilesIn(fresh.path()), SizeIs(1));
    // Another device still receives everything, the large note from the file that holds it.
    Profile other;
    EXPECT_EQ(other.run(folder.path()), 3);
}

TEST(LibrarySync, WritesNoFileThatOtherDevicesWouldRefuse) {
    TemporaryDirectory folder;
    Profile profile;
    profile.store.transaction([&] {
        for (int index = 0; index <= 10'000; ++index)
            profile.notes.create({.title = "Note", .markdown = fmt::format("Note {}", index)});
    });
    EXPECT_EQ(profile.failure(folder.path()), "This device has more than 50,000 bookmarks or 10,000 notes, more than a "
                                              "sync file may hold, so its sync file wasn’t written.");
    EXPECT_THAT(syncFilesIn(folder.path()), SizeIs(0));
    EXPECT_FALSE(profile.sync.busy().get());
}

TEST(LibrarySync, KeepsAStoredIdentifierAndReplacesOneThatIsNone) {
    RecordStore store;
    BookmarkStore bookmarks(store);
    NoteStore notes(store);
    UserDefaults defaults;
    defaults.set("hwkx.sync.device", "0b6f1d2e-1c0a-4e8b-9f3d-2a7c5e4b1d00");
    EXPECT_EQ(LibrarySyncService(store, bookmarks, notes, defaults).deviceID(), "0b6f1d2e-1c0a-4e8b-9f3d-2a7c5e4b1d00");
    defaults.set("hwkx.sync.device", "laptop");
    const LibrarySyncService replaced(store, bookmarks, notes, defaults);
    EXPECT_NE(replaced.deviceID(), "laptop");
    EXPECT_EQ(defaults.get<std::string>("hwkx.sync.device"), replaced.deviceID());
}

TEST(LibrarySync, MergesTheFirstCopyOfEachNewItemAndLeavesKnownOnesAlone) {
    Profile profile;
    profile.bookmarks.add(URL("https://known.example/"), "Local title");
    const SyncLibrary first{.bookmarks = {{"https://known.example/", "Remote title", {}},
                                          {"https://new.example/", "First", {"a"}},
                                          {"https://new.example/", "Second", {"b"}}},
                            .notes = {{.title = "N", .markdown = "M"},
                                      {.title = "N", .markdown = "M", .quote = ""},
                                      {.title = "caf\u00e9", .markdown = "M"}}};
    const SyncLibrary second{.bookmarks = {{"https://new.example/", "Third", {}}},
                             .notes = {{.title = "N", .markdown = "M"}, {.title = "cafe\u0301", .markdown = "M"}}};
    EXPECT_EQ(wait(profile.sync.merge({first, second})), 4);
    EXPECT_EQ(profile.bookmarks.bookmarks("known").front().title, "Local title");
    EXPECT_EQ(profile.bookmarks.bookmarks("new").front().title, "First");
    EXPECT_THAT(profile.notes.all(), SizeIs(3));
    EXPECT_THROW(wait(profile.sync.merge({first, SyncLibrary{.version = 2}})), HarnwickError);
    EXPECT_THAT(profile.notes.all(), SizeIs(3));
}

} // namespace
} // namespace Harnwick
