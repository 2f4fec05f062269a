#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

#include <linux/capability.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

namespace Harnwick {
namespace {

using testing::AllOf;
using testing::Each;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Optional;
using testing::SizeIs;
using testing::ThrowsMessage;

namespace fs = std::filesystem;

// A writer that is killed

std::vector<SessionTab> sessionOfGeneration(std::int64_t generation) {
    std::vector<SessionTab> tabs;
    for (int index = 0; index < 200; ++index)
        tabs.push_back({.id = UUID::generate(),
                        .url = URL(fmt::format("https://tab{}.example/", index)),
                        .groupName = std::to_string(generation)});
    return tabs;
}

/// Makes change after change, each to the store and to the settings, and reports each one that was saved.
[[noreturn]] void writeUntilKilled(const Path& storeFile, const Path& settingsFile, std::int64_t first, int reports) {
    UserDefaults defaults(settingsFile);
    SettingsStore settings(defaults);
    settings.saveHistory.set(true);
    RecordStore store(storeFile);
    HistoryStore history(store, settings);
    BookmarkStore bookmarks(store);
    TabSessionStore session(store);
    for (auto change = first;; ++change) {
        bookmarks.add(URL(fmt::format("https://site{}.example/", change)), "Site");
        history.recordVisit(URL("https://counted.example/"), false);
        session.save(sessionOfGeneration(change));
        if (!defaults.set("test.change", change) || write(reports, &change, sizeof change) != sizeof change)
            _exit(1);
    }
}

/// What every reported change must have left.
void expectChangesUpTo(const Path& storeFile, const Path& settingsFile, std::int64_t reported) {
    const UserDefaults defaults(settingsFile);
    EXPECT_FALSE(Files::exists(Path(settingsFile) += ".damaged"));
    if (reported > 0)
        EXPECT_GE(defaults.get<std::int64_t>("test.change").value_or(0), reported);

    RecordStore store(storeFile);
    std::unordered_set<std::string> bookmarked;
    store.table<Bookmark>().forEach([&](Bookmark bookmark) { bookmarked.insert(std::move(bookmark.urlString)); });
    for (std::int64_t change = 1; change <= reported; ++change)
        ASSERT_TRUE(bookmarked.contains(fmt::format("https://site{}.example/", change))) << change;
    const auto counted = store.table<HistoryItem>().where(&HistoryItem::urlString, "https://counted.example/").first();
    EXPECT_GE(counted ? counted->visitCount : 0, reported);

    // One whole session, as one save left it.
    const auto tabs = store.table<BrowserTabState>().all();
    if (reported > 0 || !tabs.empty()) {
        ASSERT_THAT(tabs, SizeIs(200));
        EXPECT_THAT(tabs, Each(Field(&BrowserTabState::groupName, tabs.front().groupName)));
        EXPECT_GE(std::stoll(tabs.front().groupName.value()), reported);
    }
}

struct Writer {
    pid_t process;
    /// Where it reports each change that was saved.
    int reports;
};

Writer startWriter(const Path& storeFile, const Path& settingsFile, std::int64_t first) {
    int reports[2];
    if (pipe(reports) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    const pid_t process = fork();
    if (process == 0) {
        close(reports[0]);
        writeUntilKilled(storeFile, settingsFile, first, reports[1]);
    }
    close(reports[1]);
    return {process, reports[0]};
}

/// Returns the last change that the writer reported.
std::int64_t stop(Writer writer) {
    ::kill(writer.process, SIGKILL);
    waitpid(writer.process, nullptr, 0);
    std::int64_t last = 0;
    for (std::int64_t change = 0; read(writer.reports, &change, sizeof change) == sizeof change;)
        last = change;
    close(writer.reports);
    return last;
}

TEST(Durability, AWriterKilledAtAnyMomentLosesNothingThatItReportedAsSaved) {
    const TemporaryDirectory folder;
    const auto storeFile = folder.path() / "Store/Harnwick.store";
    const auto settingsFile = folder.path() / "Settings/defaults.json";
    Files::createDirectory(storeFile.parent_path());

    // How long the writer takes to save its first change into a store that exists, so that the rounds suit a
    // slow machine too.
    std::int64_t reported = 0;
    Duration firstChange;
    for (int start = 0; start < 2; ++start) {
        const auto started = Date::now();
        const auto writer = startWriter(storeFile, settingsFile, reported + 1);
        pollfd report{.fd = writer.reports, .events = POLLIN};
        ASSERT_EQ(poll(&report, 1, 60'000), 1) << "The writer saved nothing.";
        firstChange = Date::now() - started;
        reported = stop(writer);
        expectChangesUpTo(storeFile, settingsFile, reported);
    }

    const auto seed = std::random_device()();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    // Some rounds end while the store is being opened, others after many changes.
    std::uniform_int_distribution<long> lifetime(0, static_cast<long>(firstChange / 1us * 3));
    for (int round = 0; round < 200 && !HasFatalFailure(); ++round) {
        const auto writer = startWriter(storeFile, settingsFile, reported + 1);
        usleep(static_cast<useconds_t>(lifetime(random)));
        reported = std::max(reported, stop(writer));
        SCOPED_TRACE(fmt::format("round {}, {} changes reported", round, reported));
        expectChangesUpTo(storeFile, settingsFile, reported);
    }
    // Otherwise the writer seldom got as far as a change, and the test showed little.
    EXPECT_GT(reported, 50);
}

// Disks that refuse

/// Lets the file system refuse to let any file grow beyond `bytes`, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &usual_);
        const rlimit limited{bytes, usual_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &usual_); }

private:
    rlimit usual_{};
};

/// Makes file permissions bind this thread even when it runs as root, as they bind the user.
class PermissionsApply {
public:
    PermissionsApply() {
        syscall(SYS_capget, &header_, usual_);
        auto bound = std::to_array(usual_);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            bound[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        syscall(SYS_capset, &header_, bound.data());
    }
    ~PermissionsApply() { syscall(SYS_capset, &header_, usual_); }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct usual_[_LINUX_CAPABILITY_U32S_3]{};
};

std::vector<ImportedVisit> visitsToSites(std::size_t first, std::size_t count) {
    std::vector<ImportedVisit> visits;
    for (auto index = first; index < first + count; ++index)
        visits.push_back({URL(fmt::format("https://site{}.example/", index)), "", Date::now(), 1});
    return visits;
}

class RefusingDisk : public testing::Test {
protected:
    RefusingDisk() {
        Files::createDirectory(storeFile.parent_path());
        settings.saveHistory.set(true);
        RecordStore store(storeFile);
        wait(HistoryStore(store, settings).importVisits(visitsToSites(0, 1000)));
        BookmarkStore(store).add(URL("https://kept.example/"), "Kept");
    }

    /// Everything that was saved before the disk refused, and nothing of what it refused.
    void expectOnlyWhatWasSaved() {
        RecordStore reopened(storeFile);
        EXPECT_EQ(reopened.table<HistoryItem>().count(), 1000);
        EXPECT_EQ(mapped(reopened.table<Bookmark>().all(), &Bookmark::urlString),
                  std::vector<std::string>{"https://kept.example/"});
        EXPECT_EQ(UserDefaults(settingsFile).get<bool>("hwkx.history"), true);
    }

    std::uint64_t largestFile() {
        std::uint64_t largest = 0;
        for (const auto& file : Files::list(storeFile.parent_path()))
            largest = std::max(largest, Files::size(file));
        return largest;
    }

    TemporaryDirectory folder;
    Path storeFile = folder.path() / "Store/Harnwick.store";
    Path settingsFile = folder.path() / "Settings/defaults.json";
    UserDefaults defaults{settingsFile};
    SettingsStore settings{defaults};
};

TEST_F(RefusingDisk, AFullDiskGivesAClearErrorAndLosesNothing) {
    RecordStore store(storeFile);
    HistoryStore history(store, settings);
    BookmarkStore bookmarks(store);
    std::vector<ImportedBookmark> many;
    for (int index = 0; index < 5000; ++index)
        many.push_back({URL(fmt::format("https://many{}.example/", index)), "Many", {"Folder"}});
    {
        const FileSizeLimit full(largestFile() + 4096);
        EXPECT_THAT([&] { wait(history.importVisits(visitsToSites(1000, 20'000))); },
                    ThrowsMessage<DatabaseError>(HasSubstr("disk")));
        EXPECT_THAT([&] { bookmarks.importBookmarks(many); }, ThrowsMessage<DatabaseError>(HasSubstr("disk")));
        settings.blockAds.set(false);
    }
    EXPECT_EQ(settings.saveFailure(), std::nullopt) << "settings are smaller than the limit";
    {
        const FileSizeLimit full(8);
        settings.blockAds.set(true);
        EXPECT_EQ(settings.saveFailure(),
                  "Settings couldn’t be saved. The disk may be full, or their folder read-only.");
    }
    EXPECT_EQ(UserDefaults(settingsFile).get<bool>("hwkx.ads"), false);
    expectOnlyWhatWasSaved();

    // The refused change did not happen, so a later one that is kept does not bring it back.
    EXPECT_FALSE(*settings.blockAds);
    settings.blockTrackers.set(false);
    EXPECT_EQ(settings.saveFailure(), std::nullopt);
    EXPECT_EQ(UserDefaults(settingsFile).get<bool>("hwkx.ads"), false);
    EXPECT_EQ(UserDefaults(settingsFile).get<bool>("hwkx.trackers"), false);
    bookmarks.add(URL("https://later.example/"), "Later");
    EXPECT_TRUE(bookmarks.isBookmarked(URL("https://later.example/")));
}

TEST_F(RefusingDisk, AReadOnlyFolderGivesAClearErrorAndLosesNothing) {
    for (const auto& folder : {storeFile.parent_path(), settingsFile.parent_path()})
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        const PermissionsApply permissions;
        EXPECT_THAT([&] { RecordStore store(storeFile); }, ThrowsMessage<DatabaseError>(HasSubstr("folder")));
        settings.blockAds.set(false);
        EXPECT_EQ(settings.saveFailure(),
                  "Settings couldn’t be saved. The disk may be full, or their folder read-only.");
    }
    for (const auto& folder : {storeFile.parent_path(), settingsFile.parent_path()})
        fs::permissions(folder, fs::perms::owner_all);
    expectOnlyWhatWasSaved();
    EXPECT_TRUE(*settings.blockAds);
    settings.blockTrackers.set(false);
    EXPECT_NE(UserDefaults(settingsFile).get<bool>("hwkx.ads"), false);
    EXPECT_EQ(UserDefaults(settingsFile).get<bool>("hwkx.trackers"), false);
}

// Nothing to be found on the disk

/// Whether any file of the folder holds `text`.
bool anyFileHolds(const Path& folder, std::string_view text) {
    return std::ranges::any_of(Files::list(folder),
                               [&](const Path& file) { return Files::read(file).find(text) != std::string::npos; });
}

TEST(Durability, WhatIsClearedOrPrivateLeavesNoTraceOnTheDisk) {
    const TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings(defaults);
    settings.saveHistory.set(true);
    settings.saveAIChats.set(true);
    RecordStore store(folder.path() / "Harnwick.store");
    HistoryStore history(store, settings);
    BookmarkStore bookmarks(store);
    ConversationStore conversations(store, settings);
    NoteStore notes(store);
    TabSessionStore session(store);

    // Enough rows for the store to hold pages of them, some of which the log has copied into the file.
    for (int index = 0; index < 300; ++index) {
        history.recordVisit(URL(fmt::format("https://cleared{}.example/", index)), false);
        bookmarks.add(URL(fmt::format("https://bookmarked{}.example/", index)), "Cleared title");
    }
    const auto chat = conversations.create("Cleared chat", std::nullopt, false);
    conversations.append(chat, {.content = "Cleared question"});
    notes.create({.title = "Cleared note", .markdown = "Cleared text"});
    session.save({{.id = UUID::generate(), .url = URL("https://cleared-tab.example/")}});
    history.recordVisit(URL("https://kept.example/"), false);
    EXPECT_EQ(history.items("cleared").size(), 300);

    history.recordVisit(URL("https://private-visit.example/"), true);
    conversations.create("Secret chat", std::nullopt, true);
    conversations.append(chat, {.content = "Secret question", .isPrivate = true});
    session.save({{.id = UUID::generate(), .url = URL("https://private-tab.example/"), .isPrivate = true}});
    ASSERT_TRUE(anyFileHolds(folder.path(), "cleared1.example"));
    EXPECT_FALSE(anyFileHolds(folder.path(), "private"));
    EXPECT_FALSE(anyFileHolds(folder.path(), "Secret"));

    history.remove(history.items("cleared").front());
    history.remove(history.items("cleared42."));
    EXPECT_FALSE(anyFileHolds(folder.path(), "cleared299.example/"));
    EXPECT_FALSE(anyFileHolds(folder.path(), "cleared42.example/"));
    history.remove(history.items("cleared"));
    bookmarks.clearAll();
    conversations.clearAll();
    notes.clearAll();
    session.clear();
    for (const auto* trace : {"cleared", "Cleared"})
        EXPECT_FALSE(anyFileHolds(folder.path(), trace)) << trace;
    EXPECT_TRUE(anyFileHolds(folder.path(), "kept.example"));
}

} // namespace
} // namespace Harnwick
