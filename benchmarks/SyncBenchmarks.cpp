// Library sync and encrypted backups of a large library: how long a whole run takes, how long it holds the main loop
// at most, and what a folder of large sync files costs in memory.

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Sync/EncryptedBackupService.h"
#include "Features/Sync/LibrarySyncService.h"
#include "Features/Sync/PortableEncryption.h"
#include "Platform/Async/FreedMemory.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>

namespace Harnwick {
namespace {

constexpr std::string_view passphrase = "correct horse battery";

/// One profile in a store of its own on the disk, as a window has it.
struct Profile {
    TemporaryDirectory folder;
    RecordStore store{folder.path() / "store"};
    UserDefaults defaults;
    SettingsStore settings{defaults};
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    LibrarySyncService sync{store, bookmarks, notes, defaults};
    EncryptedBackupService backup{store, bookmarks, notes, conversations, settings};
};

SyncLibrary largeLibrary() {
    SyncLibrary library;
    for (int index = 0; index < 50'000; ++index) {
        library.bookmarks.push_back({fmt::format("https://site{}.example/articles/{}", index % 5'000, index),
                                     fmt::format("Article {} on travel", index),
                                     {"travel", "later"}});
    }
    for (int index = 0; index < 10'000; ++index) {
        library.notes.push_back({.title = fmt::format("Note {}", index),
                                 .markdown = fmt::format("What I learnt on day {}, in a few lines of text.", index),
                                 .sourceURL = fmt::format("https://notes{}.example/page", index % 100)});
    }
    return library;
}

/// Runs a task on the main loop while a timer asks it every millisecond; returns the longest gap between its calls,
/// which is the longest that a window would have stood still.
template <typename T>
Duration runWatched(Task<T> task) {
    Duration longest{};
    TaskScope scope;
    scope.spawn([&]() -> Task<> { co_await std::move(task); });
    const auto heartbeat = Timer::repeating(1ms, [&, last = Date::now()]() mutable {
        longest = std::max(longest, Date::now() - std::exchange(last, Date::now()));
    });
    while (scope.isBusy())
        MainLoop::runOnce();
    return longest;
}

std::int64_t statusKB(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field))
            return Text::toInteger(Text::trim(Text::withoutSuffix(Text::trim(line.substr(field.size())), "kB")))
                .value_or(0);
    }
    return 0;
}

/// Sets the peak of resident memory back to what is resident now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void writeCopies(const Path& folder, const std::string& file, int count) {
    for (int index = 0; index < count; ++index)
        Files::write(folder / fmt::format("Veltrose-Library-{:02}.veltrosesync", index), file);
}

// 64 devices' files, each of the same library of 50,000 bookmarks and 10,000 notes, into an empty profile.
void syncSixtyFourFilesIntoAnEmptyProfile(benchmark::State& state) {
    TemporaryDirectory folder;
    writeCopies(folder.path(), PortableEncryption::seal(largeLibrary().encoded(), passphrase), 64);
    Duration longest{};
    std::int64_t added = 0;
    for (auto _ : state) {
        Profile profile;
        longest = runWatched(
            [&]() -> Task<> { added = (co_await profile.sync.sync(folder.path(), std::string(passphrase))).added; }());
    }
    state.counters["added"] = static_cast<double>(added);
    state.counters["longestStallMs"] = longest / 1ms;
}
BENCHMARK(syncSixtyFourFilesIntoAnEmptyProfile)->Unit(benchmark::kSecond)->Iterations(1);

// 64 files of nearly 20,000,000 bytes each: what the sync holds at its peak beyond what it held before.
void syncSixtyFourFilesOfTwentyMegabytes(benchmark::State& state) {
    TemporaryDirectory folder;
    const SyncLibrary large{.notes = {{.title = "Large", .markdown = std::string(19'990'000, 'x')}}};
    const auto file = PortableEncryption::seal(large.encoded(), passphrase);
    writeCopies(folder.path(), file, 64);
    std::int64_t growth = 0;
    for (auto _ : state) {
        Profile profile;
        resetPeak();
        const auto before = statusKB("VmRSS:");
        runWatched(profile.sync.sync(folder.path(), std::string(passphrase)));
        growth = statusKB("VmHWM:") - before;
    }
    state.counters["fileMB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["peakGrowthMB"] = static_cast<double>(growth) / 1e3;
}
BENCHMARK(syncSixtyFourFilesOfTwentyMegabytes)->Unit(benchmark::kSecond)->Iterations(1);

void exportAndRestoreFiftyThousandBookmarks(benchmark::State& state) {
    Profile source;
    std::vector<ImportedBookmark> items;
    for (const auto& link : largeLibrary().bookmarks)
        items.push_back({.url = URL(link.url), .title = link.title});
    source.bookmarks.importBookmarks(items);
    std::string archive;
    Duration exportTime{}, restoreTime{}, longestExport{}, longestRestore{};
    std::int64_t restored = 0;
    for (auto _ : state) {
        Profile target;
        auto start = Date::now();
        longestExport =
            runWatched([&]() -> Task<> { archive = co_await source.backup.exportArchive(std::string(passphrase)); }());
        exportTime = Date::now() - start;
        start = Date::now();
        longestRestore = runWatched([&]() -> Task<> {
            restored = (co_await target.backup.restore(archive, std::string(passphrase))).bookmarks;
        }());
        restoreTime = Date::now() - start;
    }
    state.counters["archiveMB"] = static_cast<double>(archive.size()) / 1e6;
    state.counters["exportS"] = exportTime.count();
    state.counters["restoreS"] = restoreTime.count();
    state.counters["restored"] = static_cast<double>(restored);
    state.counters["longestStallExportMs"] = longestExport / 1ms;
    state.counters["longestStallRestoreMs"] = longestRestore / 1ms;
}
BENCHMARK(exportAndRestoreFiftyThousandBookmarks)->Unit(benchmark::kSecond)->Iterations(1);

/// An archive of 20,000 notes and 20,000 chats of two messages, restored into an empty profile and then again, when
/// every one of them is kept already and nothing is added.
void restoreTwentyThousandNotesAndChatsTwice(benchmark::State& state) {
    auto notes = JSON::array(), chats = JSON::array();
    for (int index = 0; index < 20'000; ++index) {
        notes.push_back({{"title", fmt::format("Note {}", index)},
                         {"markdown", fmt::format("What I learnt on day {}, in a few lines of text.", index)},
                         {"sourceURL", fmt::format("https://notes{}.example/page", index % 100)}});
        chats.push_back({{"title", fmt::format("Chat {}", index)},
                         {"messages",
                          {{{"role", "user"}, {"content", fmt::format("What happened on day {}?", index)}},
                           {{"role", "assistant"}, {"content", "A few things, in a few lines of text."}}}}});
    }
    const auto archive =
        PortableEncryption::seal(jsonText(JSON{{"notes", std::move(notes)}, {"chats", std::move(chats)}}), passphrase);
    Duration firstTime{}, againTime{}, longestFirst{}, longestAgain{};
    BackupRestoreSummary again;
    for (auto _ : state) {
        Profile target;
        target.settings.saveAIChats.set(true);
        auto start = Date::now();
        longestFirst =
            runWatched([&]() -> Task<> { co_await target.backup.restore(archive, std::string(passphrase)); }());
        firstTime = Date::now() - start;
        start = Date::now();
        longestAgain =
            runWatched([&]() -> Task<> { again = co_await target.backup.restore(archive, std::string(passphrase)); }());
        againTime = Date::now() - start;
    }
    state.counters["archiveMB"] = static_cast<double>(archive.size()) / 1e6;
    state.counters["firstS"] = firstTime.count();
    state.counters["againS"] = againTime.count();
    state.counters["againNotes"] = static_cast<double>(again.notes);
    state.counters["againChats"] = static_cast<double>(again.chats);
    state.counters["longestStallFirstMs"] = longestFirst / 1ms;
    state.counters["longestStallAgainMs"] = longestAgain / 1ms;
}
BENCHMARK(restoreTwentyThousandNotesAndChatsTwice)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace Harnwick

int main(int argc, char** argv) {
    // As the program does first thing, so that the peak of resident memory is that of what is held.
    Harnwick::FreedMemory::returnLargeBlocksPromptly();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
