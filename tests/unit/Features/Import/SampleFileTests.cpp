#include "Platform/Database/Database.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Files.h"
#include "unit/Features/Import/ImportTestSupport.h"
#include "unit/Features/Import/ZipWriter.h"

#include <cmath>

namespace Harnwick {
namespace {

using namespace BrowserDataImport;
using namespace Testing;

const std::filesystem::path samples = IMPORT_SAMPLES;

/// The file as a browser wrote it; the large ones are kept packed.
std::string sample(const std::string& name) {
    const auto packed = Files::read(samples / name);
    if (!name.ends_with(".gz"))
        return packed;
    z_stream stream{};
    inflateInit2(&stream, 16 + MAX_WBITS);
    std::string data(64 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(data.data());
    stream.avail_out = static_cast<uInt>(data.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << name;
    data.resize(stream.total_out);
    inflateEnd(&stream);
    return data;
}

JSON manifest() {
    return JSON::parse(Files::read(samples / "manifest.json"));
}

JSON bookmarksOf(const BrowserImportPayload& payload) {
    auto list = JSON::array();
    for (const auto& bookmark : payload.bookmarks) {
        list.push_back({bookmark.url.string(), bookmark.title, bookmark.folderPath.names(),
                        bookmark.addedAt ? JSON(bookmark.addedAt->unixTime()) : JSON()});
    }
    std::sort(list.begin(), list.end());
    return list;
}

void expectHistory(const BrowserImportPayload& payload, const JSON& expected, const std::string& name) {
    ASSERT_EQ(payload.history.size(), expected.size()) << name;
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto& visit = payload.history[index];
        EXPECT_EQ(visit.url.string(), expected[index][0].get<std::string>()) << name;
        EXPECT_EQ(visit.title, expected[index][1].get<std::string>()) << name;
        EXPECT_EQ(visit.visitCount, expected[index][2].get<std::int64_t>()) << name;
        EXPECT_NEAR(visit.lastVisit.unixTime(), expected[index][3].get<double>(), 0.001) << name;
    }
}

TEST(SampleFiles, GiveThePayloadsOfTheManifest) {
    const auto files = manifest().at("files");
    ASSERT_EQ(files.size(), 11u);
    for (const auto& [name, expected] : files.items()) {
        const auto data = sample(name);
        const auto filename = name.ends_with(".gz") ? name.substr(0, name.size() - 3) : name;
        if (expected.contains("failure")) {
            EXPECT_EQ(failureOf([&] { parse(data, filename); }), unsupported(expected["failure"].get<std::string>()))
                << name;
            continue;
        }
        const auto payload = parse(data, filename);
        EXPECT_EQ(rawValue(payload.source), expected["source"].get<std::string>()) << name;
        auto bookmarks = bookmarksOf(payload);
        if (name == "chromium-Bookmarks") {
            // Chromium dates its bookmarks when they were made.
            for (auto& bookmark : bookmarks) {
                EXPECT_GT(bookmark[3].get<double>(), 1.7e9) << name;
                bookmark[3] = nullptr;
            }
        }
        EXPECT_EQ(bookmarks, expected["bookmarks"]) << name;
        expectHistory(payload, expected["history"], name);
        EXPECT_EQ(payload.skipped, expected["skipped"].get<std::int64_t>()) << name;
        EXPECT_EQ(JSON(payload.ignoredFiles), expected["ignoredFiles"]) << name;
    }
}

TEST(SampleFiles, TheFuzzersSeedsReachEveryDatabaseReader) {
    // Small databases in the shapes of the browsers' own, made by tests/fuzz/make_import_seeds.py. Were a reader to
    // stop knowing a shape, the fuzzer would only ever reach the refusal.
    struct Case {
        const char* name;
        const char* source;
        std::size_t visits;
        std::size_t bookmarks;
        std::int64_t skipped;
    };
    const Case cases[] = {
        {"chromium-History.sqlite", "chromiumHistory", 4, 0, 2},
        {"firefox-places.sqlite", "firefoxProfile", 3, 3, 3},
        {"firefox-places-history-only.sqlite", "firefoxProfile", 3, 0, 2},
    };
    for (const auto& each : cases) {
        const auto data = Files::read(samples / "../../fuzz/corpus/Import" / each.name);
        EXPECT_LT(data.size(), 8'000u) << each.name;
        const auto payload = parse(data, each.name);
        EXPECT_EQ(rawValue(payload.source), each.source) << each.name;
        EXPECT_EQ(payload.history.size(), each.visits) << each.name;
        EXPECT_EQ(payload.bookmarks.size(), each.bookmarks) << each.name;
        EXPECT_EQ(payload.skipped, each.skipped) << each.name;
    }
}

TEST(SampleFiles, OnlyTheNewestFiftyThousandOfALongRealHistoryAreRead) {
    // Rows are added to the real file as the browser adds them, older than those it has.
    const TemporaryDirectory folder;
    const auto file = folder.path() / "History";
    Files::write(file, sample("chromium-History.gz"));
    {
        Database database(file);
        database.transaction([&] {
            for (std::int64_t index = 0; index < 70'000; ++index) {
                const SQLValue values[] = {fmt::format("https://site{}.example/", index),
                                           13'348'540'800'000'000 + index * 1'000'000};
                database.execute("INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES (?, '', 1, ?)",
                                 values);
            }
        });
    }
    const auto payload = parse(Files::read(file), "History");
    ASSERT_EQ(payload.history.size(), maximumVisits);
    EXPECT_EQ(payload.history.front().url.string(), "http://empty.example/") << "the real rows are the newest";
    EXPECT_EQ(payload.history.back().url.string(), "https://site20005.example/");
    EXPECT_EQ(payload.history.back().title, "site20005.example");
}

} // namespace
} // namespace Harnwick
