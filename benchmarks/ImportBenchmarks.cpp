// Reading other browsers' files and importing what they hold: the time that a large export takes, the memory that
// an input of the largest size costs, and how long an import holds the main loop.

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Import/BrowserDataImport.h"
#include "Features/Import/BrowserImportSession.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Database/Database.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "StallWatch.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>

namespace Harnwick {
namespace {

using namespace BrowserDataImport;

constexpr std::int64_t january2024 = 13'348'540'800'000'000;

std::string anchors(std::size_t count, std::size_t bytes = 0) {
    std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Imported</H3>\n<DL><p>\n";
    for (std::size_t index = 0; index < count || (bytes > 0 && text.size() < bytes - 200); ++index) {
        text += fmt::format("<DT><A HREF=\"https://site{}.example/articles/{}\" ADD_DATE=\"1704067200\">Article {} "
                            "on travel</A>\n",
                            index % 200'000, index, index);
    }
    return text + "</DL><p>\n</DL><p>\n";
}

std::string visitList(std::size_t count, std::size_t bytes = 0) {
    std::string text = R"({"Browser History": [)";
    for (std::size_t index = 0; index < count || (bytes > 0 && text.size() < bytes - 400); ++index) {
        text += fmt::format(R"({}{{"favicon_url": "https://site{}.example/favicon.ico", "page_transition": "LINK", )"
                            R"("title": "Page {}", "url": "https://site{}.example/page/{}", "client_id": "c", )"
                            R"("time_usec": {}}})",
                            index ? "," : "", index % 100'000, index, index % 100'000, index,
                            1'704'067'200'000'000 + index);
    }
    return text + "]}";
}

std::string chromiumBookmarks(std::size_t bytes) {
    std::string text = R"({"roots": {"bookmark_bar": {"type": "folder", "name": "Bar", "children": [)";
    for (std::size_t index = 0; text.size() < bytes - 400; ++index) {
        text += fmt::format(R"({}{{"date_added": "{}", "guid": "0c1f6b1e-{:012}", "id": "{}", "meta_info": {{}}, )"
                            R"("name": "Bookmark {}", "type": "url", "url": "https://site{}.example/{}"}})",
                            index ? "," : "", january2024 + index, index, index, index, index % 100'000, index);
    }
    return text + "]}}}";
}

/// A Chromium history database of `rows` sites, padded with long titles to `bytes`.
std::string chromiumHistory(std::size_t rows, std::size_t bytes = 0) {
    const auto file = std::filesystem::temp_directory_path() / fmt::format("harnwick-history-{}", getpid());
    Files::remove(file);
    {
        Database database(file);
        database.execute("CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count "
                         "INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL)");
        database.execute("CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL)");
        const auto padding = bytes > 0 ? std::string(400, 't') : std::string("Title");
        const auto total = bytes > 0 ? bytes / 480 : rows;
        database.transaction([&] {
            for (std::size_t index = 0; index < total; ++index) {
                const SQLValue values[] = {fmt::format("https://site{}.example/", index), padding,
                                           static_cast<std::int64_t>(january2024 + index)};
                database.execute("INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES (?, ?, 2, ?)",
                                 values);
            }
        });
    }
    auto data = Files::read(file);
    Files::remove(file);
    return data;
}

void parseOneHundredThousandAnchors(benchmark::State& state) {
    const auto text = anchors(100'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(text, "bookmarks.html"));
}
BENCHMARK(parseOneHundredThousandAnchors)->Unit(benchmark::kMillisecond);

void parseAHistoryOfSeventyThousandRows(benchmark::State& state) {
    const auto data = chromiumHistory(70'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(data, "History"));
}
BENCHMARK(parseAHistoryOfSeventyThousandRows)->Unit(benchmark::kMillisecond);

void parseSixtyThousandVisitsOfJSON(benchmark::State& state) {
    const auto text = visitList(60'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(text, "BrowserHistory.json"));
}
BENCHMARK(parseSixtyThousandVisitsOfJSON)->Unit(benchmark::kMillisecond);

std::int64_t residentPeakKB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return Text::toInteger(Text::trim(Text::withoutSuffix(Text::trim(line.substr(6)), "kB"))).value_or(0);
    }
    return 0;
}

std::int64_t residentNowKB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            return Text::toInteger(Text::trim(Text::withoutSuffix(Text::trim(line.substr(6)), "kB"))).value_or(0);
    }
    return 0;
}

/// In a process of its own, so that each kind starts from the same idle memory: reads the file as the import
/// sheet does, parses it, and reports the peak above idle as a share of the file's size.
void parseTheLargestInputOfEachKind(benchmark::State& state) {
    const auto kind = state.range(0);
    const auto file = std::filesystem::temp_directory_path() / fmt::format("harnwick-large-{}-{}", getpid(), kind);
    {
        std::string data;
        switch (kind) {
        case 0: data = anchors(0, maximumFileBytes - 100); break;
        case 1: data = visitList(0, maximumFileBytes - 100); break;
        case 2: data = chromiumBookmarks(maximumFileBytes - 100); break;
        case 3: data = chromiumHistory(0, maximumFileBytes - 5'000'000); break;
        }
        Files::write(file, data);
    }
    const auto size = Files::size(file);
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return state.SkipWithError("no pipe");
        const auto child = fork();
        if (child == 0) {
            ::close(pipe[0]);
            const auto idle = residentNowKB();
            std::int64_t result[2] = {0, 0};
            try {
                const auto data = readFile(file);
                result[1] = static_cast<std::int64_t>(parse(data, file.filename().string()).bookmarks.size());
            } catch (const std::exception&) {
                result[1] = -1;
            }
            result[0] = residentPeakKB() - idle;
            [[maybe_unused]] const auto written = ::write(pipe[1], result, sizeof result);
            _exit(0);
        }
        ::close(pipe[1]);
        std::int64_t result[2] = {0, 0};
        [[maybe_unused]] const auto got = ::read(pipe[0], result, sizeof result);
        ::close(pipe[0]);
        waitpid(child, nullptr, 0);
        state.counters["fileMB"] = static_cast<double>(size) / 1e6;
        state.counters["peakMB"] = static_cast<double>(result[0]) * 1024 / 1e6;
        state.counters["peakPerFile"] = static_cast<double>(result[0]) * 1024 / static_cast<double>(size);
        state.counters["read"] = static_cast<double>(result[1]);
    }
    Files::remove(file);
}
BENCHMARK(parseTheLargestInputOfEachKind)
    ->ArgName("html_takeout_chromiumBookmarks_history")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

std::vector<ImportedBookmark> oneHundredThousandBookmarks() {
    std::vector<ImportedBookmark> bookmarks;
    bookmarks.reserve(maximumBookmarks);
    for (std::size_t index = 0; index < maximumBookmarks; ++index) {
        bookmarks.push_back({URL(fmt::format("https://blog{}.example.org/articles/{}", index % 5000, index)),
                             fmt::format("Article {} on travel and cooking", index),
                             {fmt::format("Folder {}", index % 20), "Inner"}});
    }
    return bookmarks;
}

void importOneHundredThousandBookmarks(benchmark::State& state) {
    const auto bookmarks = oneHundredThousandBookmarks();
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = std::filesystem::temp_directory_path() / fmt::format("harnwick-import-{}", getpid());
        Files::remove(folder);
        Files::createDirectory(folder);
        {
            RecordStore store(folder / "Harnwick.store");
            BookmarkStore store_bookmarks(store);
            state.ResumeTiming();
            benchmark::DoNotOptimize(store_bookmarks.importBookmarks(bookmarks));
            state.PauseTiming();
        }
        Files::remove(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(importOneHundredThousandBookmarks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void stallsWhileImportingFiftyThousandVisits(benchmark::State& state) {
    std::vector<ImportedVisit> visits;
    for (std::size_t index = 0; index < maximumVisits; ++index) {
        visits.push_back({URL(fmt::format("https://site{}.example/page", index)), "Page",
                          Date::fromUnixTime(1'704'067'200 + static_cast<double>(index)), 1});
    }
    for (auto _ : state) {
        const auto folder = std::filesystem::temp_directory_path() / fmt::format("harnwick-visits-{}", getpid());
        Files::remove(folder);
        Files::createDirectory(folder);
        double longest = 0;
        {
            UserDefaults defaults;
            SettingsStore settings{defaults};
            settings.saveHistory.set(true);
            RecordStore store(folder / "Harnwick.store");
            HistoryStore history(store, settings);
            const StallWatch watch;
            TaskScope scope;
            scope.spawn([&]() -> Task<> { co_await history.importVisits(visits); });
            while (scope.isBusy())
                MainLoop::runOnce();
            longest = watch.longestMilliseconds();
        }
        Files::remove(folder);
        state.counters["longestStallMs"] = longest;
    }
}
BENCHMARK(stallsWhileImportingFiftyThousandVisits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::string littleEndian(std::uint64_t value, int bytes) {
    std::string text;
    for (int index = 0; index < bytes; ++index)
        text += static_cast<char>((value >> (8 * index)) & 0xFF);
    return text;
}

/// An archive of one stored member, whose directory may name it `copies` times.
std::string storedArchive(std::string_view name, std::string_view content, std::uint32_t copies = 1,
                          std::uint16_t method = 0, std::uint64_t size = 0) {
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    size = size ? size : content.size();
    const auto sizes = littleEndian(crc, 4) + littleEndian(content.size(), 4) + littleEndian(size, 4) +
                       littleEndian(name.size(), 2) + littleEndian(0, 2);
    auto archive = littleEndian(0x04034B50, 4) + littleEndian(20, 2) + littleEndian(0, 2) + littleEndian(method, 2) +
                   littleEndian(0, 4) + sizes + std::string(name) + std::string(content);
    const auto directoryStart = archive.size();
    const auto record = littleEndian(0x02014B50, 4) + littleEndian(20, 2) + littleEndian(20, 2) + littleEndian(0, 2) +
                        littleEndian(method, 2) + littleEndian(0, 4) + sizes + littleEndian(0, 8) + littleEndian(0, 4) +
                        littleEndian(0, 4) + std::string(name);
    for (std::uint32_t copy = 0; copy < copies; ++copy)
        archive += record;
    return archive + littleEndian(0x06054B50, 4) + littleEndian(0, 4) + littleEndian(copies, 2) +
           littleEndian(copies, 2) + littleEndian(record.size() * copies, 4) + littleEndian(directoryStart, 4) +
           littleEndian(0, 2);
}

/// Directory records that all point at one member, which unpacks to 300 MB of zeros.
std::string sharedMemberArchive() {
    constexpr std::size_t size = 300'000'000;
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string compressed(deflateBound(&stream, size), '\0');
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    for (std::size_t done = 0; done < size; done += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(std::min(zeros.size(), size - done));
        deflate(&stream, done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH);
    }
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    return storedArchive("x.html", compressed, 65'535, 8, size);
}

/// The files that the import screen must refuse soon and without holding the window: the main loop's longest stall
/// while each is read, as the screen reads it.
void stallsWhileReadingHostileFiles(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("harnwick-hostile-{}", getpid());
    Files::remove(folder);
    Files::createDirectory(folder);
    const auto write = [&](std::string_view name, std::string_view content) {
        std::ofstream(folder / name, std::ios::binary) << content;
        return folder / name;
    };
    std::string nested = storedArchive("bookmarks.html", anchors(1));
    for (int level = 1; level < 1000; ++level)
        nested = storedArchive("inner.json", nested);
    std::string unclosed = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";
    for (int tag = 0; tag < 1'000'000; ++tag)
        unclosed += "<a><h3>";
    const std::pair<std::string, std::filesystem::path> files[] = {
        {"nested", write("nested.zip", nested)},
        {"sharedMember", write("shared.zip", sharedMemberArchive())},
        {"brackets", write("brackets.json", std::string(100'000, '['))},
        {"unclosed", write("unclosed.html", unclosed)},
        {"large",
         [&] {
             const auto path = write("large.html", "");
             std::filesystem::resize_file(path, 300'000'001);
             return path;
         }()},
        {"endless", "/dev/zero"},
    };
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store(folder / "Harnwick.store");
    BookmarkStore bookmarks(store);
    HistoryStore history(store, settings);
    for (auto _ : state) {
        for (const auto& [label, path] : files) {
            BrowserImportSession session(bookmarks, history, settings);
            const StallWatch watch;
            session.read(path);
            while (session.isBusy())
                MainLoop::runOnce();
            if (!session.errorMessage.get())
                state.SkipWithError(fmt::format("{} was read without a refusal", label).c_str());
            state.counters[label + "StallMs"] =
                std::max(state.counters[label + "StallMs"].value, watch.longestMilliseconds());
        }
    }
    Files::remove(folder);
}
BENCHMARK(stallsWhileReadingHostileFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
