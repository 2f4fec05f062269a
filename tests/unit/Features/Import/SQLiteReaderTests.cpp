#include "Platform/Database/Database.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"
#include "unit/Features/Import/ImportTestSupport.h"

#include <fmt/format.h>

#include <map>
#include <optional>

namespace Harnwick {
namespace {

using namespace BrowserDataImport;
using namespace Testing;
using Source = BrowserImportPayload::Source;

/// A database file made by `fill`, as bytes: once the database is closed, or, with `isOpen`, as the file is while the
/// database is open and nothing has been written back to it.
std::string databaseBytes(const std::function<void(Database&)>& fill, bool isOpen = false) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "made.sqlite";
    std::optional<Database> database(std::in_place, file);
    database->transaction([&] { fill(*database); });
    if (!isOpen)
        database.reset();
    return Files::read(file);
}

/// The database with the header's versions for writing and reading as a file with a rollback journal has them.
std::string withRollbackJournal(std::string data) {
    data[18] = data[19] = 1;
    return data;
}

std::vector<std::string> leftoverCopies() {
    std::vector<std::string> names;
    for (const auto& entry : Files::list(temporaryFolder())) {
        if (entry.filename().string().starts_with("import-"))
            names.push_back(entry.filename().string());
    }
    return names;
}

void makeChromiumTables(Database& database) {
    database.execute("CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count "
                     "INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT "
                     "NULL, hidden INTEGER DEFAULT 0 NOT NULL)");
    database.execute("CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL)");
}

TEST(SQLiteReaders, ReadChromiumHistoryNewestFirst) {
    const auto data = databaseBytes([](Database& database) {
        makeChromiumTables(database);
        const std::tuple<const char*, const char*, std::int64_t, SQLValue> rows[] = {
            {"https://old.example/", "Old", 3, std::int64_t{13'348'540'800'000'000}},
            {"https://new.example/page", "", 0, std::int64_t{13'348'627'200'000'000}},
            {"file:///home/me/notes.html", "Notes", 1, std::int64_t{13'348'600'000'000'000}},
            {"chrome://settings/", "Settings", 1, std::int64_t{13'348'600'000'000'001}},
            {"https://odd.example/", "Odd", 1, std::string("soon")},
            {"https://never.example/", "Never", 1, std::int64_t{0}},
        };
        for (const auto& [url, title, count, time] : rows) {
            const SQLValue values[] = {std::string(url), std::string(title), count, time};
            database.execute("INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES (?, ?, ?, ?)", values);
        }
    });
    const auto payload = parse(data, "History");
    EXPECT_EQ(payload.source, Source::chromiumHistory);
    EXPECT_TRUE(payload.bookmarks.empty());
    ASSERT_EQ(payload.history.size(), 2u);
    EXPECT_EQ(payload.history[0],
              (ImportedVisit{URL("https://new.example/page"), "new.example", Date::fromUnixTime(1'704'153'600), 1}));
    EXPECT_EQ(payload.history[1],
              (ImportedVisit{URL("https://old.example/"), "Old", Date::fromUnixTime(1'704'067'200), 3}));
    EXPECT_EQ(payload.skipped, 3) << "file:, chrome: and a time that is no number";
    EXPECT_EQ(payload.unread, BrowserImportPayload::Unread()) << "all of it was read";
    EXPECT_EQ(leftoverCopies(), std::vector<std::string>());
}

/// A Chromium history of `count` sites, each visited once and later than the one before.
std::string longHistory(std::int64_t count) {
    return databaseBytes([count](Database& database) {
        makeChromiumTables(database);
        for (std::int64_t index = 0; index < count; ++index) {
            const SQLValue values[] = {fmt::format("https://s{}.example/", index), 13'348'540'800'000'000 + index};
            database.execute("INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES (?, '', 1, ?)",
                             values);
        }
    });
}

TEST(SQLiteReaders, KeepTheFiftyThousandNewestOfALongHistory) {
    const auto payload = parse(longHistory(70'000), "History");
    ASSERT_EQ(payload.history.size(), maximumVisits);
    EXPECT_EQ(payload.history.front().url.string(), "https://s69999.example/");
    EXPECT_EQ(payload.history.back().url.string(), "https://s20000.example/");
    EXPECT_EQ(payload.unread, (BrowserImportPayload::Unread{.historyPastLimit = true}));
}

/// A Chromium history whose titles each cost `steps` steps to read, with `count` rows.
std::string costlyHistory(int count, int steps) {
    // Nested, as SQLite takes at most 127 arguments to a function.
    std::vector<std::string> groups;
    for (int group = 0; group < steps / 100; ++group)
        groups.push_back("max(" + Text::join(std::vector<std::string>(100, "id"), ",") + ")");
    return databaseBytes([&](Database& database) {
        database.execute(fmt::format("CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, visit_count INTEGER, "
                                     "last_visit_time INTEGER, title TEXT AS (max({})))",
                                     Text::join(groups, ",")));
        database.execute("CREATE TABLE visits (id INTEGER PRIMARY KEY)");
        for (int index = 0; index < count; ++index) {
            const SQLValue values[] = {fmt::format("https://s{}.example/", index),
                                       std::int64_t{13'348'540'800'000'000} + index};
            database.execute("INSERT INTO urls (url, visit_count, last_visit_time) VALUES (?, 1, ?)", values);
        }
    });
}

TEST(SQLiteReaders, SayWhatTheyCouldNotReadToTheEnd) {
    // A page in the middle of the table, overwritten.
    auto damaged = longHistory(5'000);
    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2 / 4096 * 4096), 4096, '\xff');

    const std::tuple<std::string, std::string, bool> rows[] = {
        {"damaged", damaged, true},
        {"a title that costs more than its file explains", costlyHistory(6'000, 10'000), true},
        {"a title that costs as much as a file of its size may", costlyHistory(100, 10'000), false},
    };
    for (const auto& [name, data, isCut] : rows) {
        const auto payload = parse(data, "History");
        EXPECT_EQ(payload.unread.historyUnfinished, isCut) << name;
        if (!isCut)
            EXPECT_EQ(payload.history.size(), 100u) << name;
    }
    EXPECT_EQ(leftoverCopies(), std::vector<std::string>());
}

TEST(SQLiteReaders, TellADatabaseWrittenThroughALog) {
    auto logged = databaseBytes(makeChromiumTables);
    EXPECT_TRUE(parse(logged, "History").keepsALog);
    EXPECT_FALSE(parse(withRollbackJournal(logged), "History").keepsALog);
    // As its browser leaves it while it runs, with all that it wrote, its tables too, in the log beside it.
    const auto open = parse(databaseBytes(makeChromiumTables, true), "History");
    EXPECT_TRUE(open.keepsALog);
    EXPECT_TRUE(open.bookmarks.empty() && open.history.empty());
}

void makeFirefoxTables(Database& database, bool withBookmarks) {
    database.execute("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
                     "visit_count INTEGER DEFAULT 0, last_visit_date INTEGER, guid TEXT)");
    database.execute("INSERT INTO moz_places VALUES (1, 'https://read.example/', 'Read', 2, 1704067200000000, 'a'), "
                     "(2, 'https://tagged.example/', NULL, 0, NULL, 'b'), "
                     "(3, 'place:tag=x', 'Tag query', 1, 1704000000000000, 'c')");
    if (!withBookmarks)
        return;
    database.execute("CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, "
                     "parent INTEGER, position INTEGER, title LONGVARCHAR, dateAdded INTEGER, guid TEXT)");
    database.execute(R"(INSERT INTO moz_bookmarks VALUES
        (1, 2, NULL, 0, 0, '', 1, 'root________'),
        (2, 2, NULL, 1, 0, 'menu', 1, 'menu________'),
        (3, 2, NULL, 1, 1, 'toolbar', 1, 'toolbar_____'),
        (4, 2, NULL, 1, 2, 'tags', 1, 'tags________'),
        (5, 2, NULL, 1, 3, 'unfiled', 1, 'unfiled_____'),
        (6, 2, NULL, 3, 1, ' Work ', 1, 'work________'),
        (7, 2, NULL, 6, 0, 'Inner', 1, 'inner_______'),
        (8, 2, NULL, 4, 0, 'news', 1, 'tagnews_____'),
        (10, 1, 1, 3, 0, 'On the toolbar', 1704067200000000, 'b1'),
        (11, 1, 2, 7, 0, 'Nested', NULL, 'b2'),
        (12, 1, 2, 8, 0, NULL, 1, 'b3'),
        (13, 3, NULL, 2, 0, NULL, 1, 'sep'),
        (14, 1, 99, 5, 0, 'Gone', 1, 'b4'),
        (15, 1, 1, 2, 1, 'From the menu', 1704067200000, 'b5'),
        (20, 2, NULL, 21, 0, 'Loop A', 1, 'loopa'),
        (21, 2, NULL, 20, 0, 'Loop B', 1, 'loopb'),
        (22, 1, 1, 20, 0, 'In a loop', 1, 'b6'))");
}

TEST(SQLiteReaders, ReadFirefoxBookmarksWithTheirFoldersButNotTags) {
    const auto payload =
        parse(databaseBytes([](Database& database) { makeFirefoxTables(database, true); }), "places.sqlite");
    EXPECT_EQ(payload.source, Source::firefoxProfile);
    ASSERT_EQ(payload.history.size(), 1u);
    EXPECT_EQ(payload.history[0],
              (ImportedVisit{URL("https://read.example/"), "Read", Date::fromUnixTime(1'704'067'200), 2}));

    std::vector<std::pair<std::string, std::vector<std::string>>> placed;
    for (const auto& bookmark : payload.bookmarks)
        placed.emplace_back(bookmark.title, bookmark.folderPath.names());
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0], (std::pair<std::string, std::vector<std::string>>{"From the menu", {}}));
    EXPECT_EQ(placed[1], (std::pair<std::string, std::vector<std::string>>{"On the toolbar", {}}));
    EXPECT_EQ(placed[2], (std::pair<std::string, std::vector<std::string>>{"Nested", {"Work", "Inner"}}));
    EXPECT_EQ(placed[3].first, "In a loop");
    EXPECT_EQ(placed[3].second.size(), 64u) << "a cycle ends after 64 folders";
    EXPECT_EQ(payload.bookmarks[0].addedAt, Date::fromUnixTime(1'704'067'200));
    EXPECT_EQ(payload.skipped, 2) << "the place: visit and the bookmark whose place is gone";
    EXPECT_EQ(payload.unread, BrowserImportPayload::Unread());
}

/// A Firefox profile of 3,000 bookmarks, each of its own visited page, with the first page of the table `table`
/// overwritten.
std::string damagedPlaces(std::string_view table) {
    std::map<std::string, std::int64_t> roots;
    std::int64_t pageSize = 0;
    auto data = databaseBytes([&](Database& database) {
        makeFirefoxTables(database, true);
        database.execute("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 3099) "
                         "INSERT INTO moz_places SELECT i, 'https://s' || i || '.example/page', 'Stall ' || i, 1, "
                         "1704067200000000 + i, 'g' || i FROM n");
        database.execute("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 3099) "
                         "INSERT INTO moz_bookmarks (type, fk, parent, position, title) SELECT 1, i, 5, i, "
                         "'Stall ' || i FROM n");
        database.query("SELECT name, rootpage FROM sqlite_master", {}, [&](Database::Row row) {
            roots[std::get<std::string>(row[0])] = std::get<std::int64_t>(row[1]);
        });
        database.query("PRAGMA page_size", {}, [&](Database::Row row) { pageSize = std::get<std::int64_t>(row[0]); });
    });
    const auto page = roots.at(std::string(table));
    std::fill_n(data.begin() + static_cast<std::ptrdiff_t>((page - 1) * pageSize), pageSize, '\xff');
    return data;
}

TEST(SQLiteReaders, SayHowManyFirefoxBookmarksADamagedFileHeldAndHowManyWereRead) {
    struct Case {
        std::string name, data;
        std::optional<std::int64_t> inFile;
    };
    const Case cases[] = {
        // The pages of the visited places are gone, and with them every bookmark, but the bookmarks are counted.
        {"places lost", damagedPlaces("moz_places"), 3'005},
        // The bookmarks' own table is gone: none is read, and none counted.
        {"bookmarks lost", damagedPlaces("moz_bookmarks"), std::nullopt},
    };
    for (const auto& [name, data, inFile] : cases) {
        SCOPED_TRACE(name);
        const auto payload = parse(data, "places.sqlite");
        EXPECT_TRUE(payload.unread.bookmarksUnfinished);
        EXPECT_EQ(payload.unread.bookmarksInFile, inFile);
        EXPECT_TRUE(payload.bookmarks.empty());
    }
}

TEST(SQLiteReaders, CountTheFirefoxBookmarksPastTheLimit) {
    const auto data = databaseBytes([](Database& database) {
        makeFirefoxTables(database, true);
        database.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100002) "
                         "INSERT INTO moz_bookmarks (type, fk, parent, position, title) SELECT 1, 1, 3, i, 'Same' "
                         "FROM n");
    });
    const auto payload = parse(data, "places.sqlite");
    EXPECT_EQ(payload.bookmarks.size(), maximumBookmarks);
    EXPECT_EQ(payload.unread.bookmarksPastLimit, 100'002 + 4 - 100'000) << "the tagged one is no bookmark";
}

TEST(SQLiteReaders, RefuseDatabasesOfOtherKindsAndLeaveNoCopy) {
    const auto otherProgram = databaseBytes(
        [](Database& database) { database.execute("CREATE TABLE recipes (id INTEGER PRIMARY KEY, name TEXT)"); });
    const auto firefoxHistoryOnly = databaseBytes([](Database& database) { makeFirefoxTables(database, false); });
    const auto manyRows = databaseBytes([](Database& database) {
        database.execute("CREATE TABLE recipes (id INTEGER PRIMARY KEY, name TEXT)");
        database.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO recipes (name) SELECT printf('Recipe number %d with a long name', i) FROM n");
    });
    const std::pair<std::string, std::string> rows[] = {
        {otherProgram, Refusal::notHistory},
        {std::string("SQLite format 3\0", 16) + std::string(4096, 'g'), Refusal::cutShort},
        {withRollbackJournal(databaseBytes([](Database&) {})), Refusal::emptyDatabase},
        // Cut short, within its header, its first page or at the end of a later one.
        {firefoxHistoryOnly.substr(0, 60), Refusal::cutShort},
        {firefoxHistoryOnly.substr(0, 600), Refusal::cutShort},
        {manyRows.substr(0, manyRows.size() / 2 / 4096 * 4096), Refusal::cutShort},
    };
    for (const auto& [data, expected] : rows)
        EXPECT_EQ(failureOf([&] { parse(data, "x.sqlite"); }), expected);
    EXPECT_EQ(parse(firefoxHistoryOnly, "").history.size(), 1u);
    EXPECT_EQ(leftoverCopies(), std::vector<std::string>());
}

TEST(SQLiteReaders, LeftoverCopiesAreRemoved) {
    Files::createDirectory(temporaryFolder());
    Files::write(temporaryFolder() / "import-0.sqlite", "x");
    Files::write(temporaryFolder() / "kept.sqlite", "x");
    removeLeftoverCopies();
    EXPECT_EQ(leftoverCopies(), std::vector<std::string>());
    EXPECT_TRUE(Files::exists(temporaryFolder() / "kept.sqlite"));
}

} // namespace
} // namespace Harnwick
