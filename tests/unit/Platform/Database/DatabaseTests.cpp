#include "Platform/Database/Database.h"
#include "Platform/Database/TextIndex.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <random>

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::ThrowsMessage;

std::int64_t count(Database& database) {
    return fromSQL<std::int64_t>(database.value("SELECT count(*) FROM t"));
}

TEST(Database, KeepsAllOfATransactionOrNone) {
    Database database;
    database.execute("CREATE TABLE t (value)");
    EXPECT_THROW(database.transaction([&] {
        database.execute("INSERT INTO t VALUES (1)");
        database.transaction([&] { database.execute("INSERT INTO t VALUES (2)"); });
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(database), 0);

    // An inner one that fails takes back only its own changes.
    database.transaction([&] {
        database.execute("INSERT INTO t VALUES (1)");
        EXPECT_THROW(database.transaction([&] {
            database.execute("INSERT INTO t VALUES (2)");
            database.execute("not SQL");
        }),
                     DatabaseError);
    });
    EXPECT_EQ(count(database), 1);
    EXPECT_FALSE(database.isInTransaction());
}

TEST(Database, BindsValuesWhole) {
    Database database;
    database.execute("CREATE TABLE t (value)");
    const std::vector<SQLValue> values = {SQLValue(), std::int64_t{-1}, 0.5, std::string("a\0b'; DROP TABLE t;--", 21),
                                          Bytes{},    Bytes{0, 255}};
    for (const auto& value : values)
        database.execute("INSERT INTO t VALUES (?)", std::array{value});
    std::vector<SQLValue> stored;
    database.query("SELECT value FROM t ORDER BY rowid", {}, [&](Database::Row row) { stored.push_back(row[0]); });
    EXPECT_EQ(stored, values);
}

TEST(Database, TellsWhyItCannotOpen) {
    const TemporaryDirectory folder;
    EXPECT_THAT([&] { Database(folder.path() / "missing/store"); },
                ThrowsMessage<DatabaseError>(
                    "The local database couldn’t be opened. Check that its folder exists and can be written to."));
    std::ofstream(folder.path() / "other") << std::string(4096, 'x');
    EXPECT_THAT([&] { Database(folder.path() / "other"); },
                ThrowsMessage<DatabaseError>("The local database is damaged."));
}

TEST(Database, CreatesItsFilesForItsOwnerOnly) {
    const TemporaryDirectory folder;
    Database database(folder.path() / "store");
    database.execute("CREATE TABLE t (value)");
    for (const auto* name : {"store", "store-wal", "store-shm"}) {
        EXPECT_EQ(std::filesystem::status(folder.path() / name).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
}

/// Commits `count` rows of 64 KB each, 16 pages of the log a row.
void commitLargeRows(Database& database, int count, const std::function<void()>& afterEach = [] {}) {
    for (int index = 0; index < count; ++index) {
        database.transaction([&] { database.execute("INSERT INTO t VALUES (randomblob(65536))"); });
        afterEach();
    }
}

std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

/// Whether every frame of the log has been copied into the file, as the log's index (SQLite's "-shm" file) records.
bool isLogCopied(const std::filesystem::path& file) {
    std::ifstream index(file.string() + "-shm", std::ios::binary);
    std::array<char, 100> header{};
    if (!index.read(header.data(), header.size()))
        return false;
    std::uint32_t frames = 0, copied = 0;
    std::memcpy(&frames, header.data() + 16, sizeof frames);
    std::memcpy(&copied, header.data() + 96, sizeof copied);
    return frames > 0 && copied == frames;
}

TEST(Database, CopiesTheLogIntoTheFileWhileOpenAndReusesIt) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    Database database(file);
    database.execute("CREATE TABLE t (value)");
    Database reader(file);
    std::int64_t committed = 0;
    const auto readEach = [&] { EXPECT_EQ(count(reader), ++committed); };

    // Each round writes 8 MB, twice the threshold for a checkpoint.
    for (int round = 1; round <= 3; ++round) {
        commitLargeRows(database, 125, readEach);
        runUntil([&] { return isLogCopied(file); }, 20s);
        // A foreign reader reads only the file.
        EXPECT_EQ(fromSQL<std::int64_t>(Database::openForeign(file, 1u << 30)->value("SELECT count(*) FROM t")),
                  committed);
    }
    // Had the log not been reused after each copy, it would hold all 24 MB.
    EXPECT_LT(sizeOf(folder.path() / "store-wal"), 12u * 1024 * 1024);
    EXPECT_EQ(count(database), 375);
}

TEST(Database, KeepsEveryCommitWhenClosedRightAfterIt) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    {
        Database database(file);
        database.execute("CREATE TABLE t (value)");
        commitLargeRows(database, 200);
    }
    // Closing copied the whole log into the file and removed it, as a foreign reader, who reads only the file, sees.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "store-wal"));
    EXPECT_EQ(fromSQL<std::int64_t>(Database::openForeign(file, 1u << 30)->value("SELECT count(*) FROM t")), 200);
    Database reopened(file);
    EXPECT_EQ(count(reopened), 200);
}

TEST(Database, AForeignDatabaseStopsAfterItsStepsWhateverTheClockSays) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "foreign";
    {
        Database database(file);
        database.transaction([&] {
            database.execute("CREATE TABLE t (value)");
            database.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                             "INSERT INTO t SELECT i FROM n");
        });
    }
    constexpr std::string_view scan = "SELECT count(*) FROM t WHERE value % 7 = 0";
    const auto foreign = Database::openForeign(file, 1'000'000);
    EXPECT_TRUE(foreign->prepares(scan));
    EXPECT_FALSE(foreign->prepares("SELECT missing FROM t"));
    // Each scan of the 10,000 rows takes some tens of thousands of steps, which the limit counts together.
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(fromSQL<std::int64_t>(foreign->value(scan)), 1428);
    EXPECT_THROW(Database::openForeign(file, 10'000)->value(scan), DatabaseError);
    EXPECT_THROW(
        [&] {
            for (int round = 0; round < 1000; ++round)
                foreign->value(scan);
        }(),
        DatabaseError);
}

TEST(TextIndex, FindsTheNewestRowsThatHoldTheText) {
    TextIndex index;
    index.add(RowID{1}, Date::fromUnixTime(10), std::vector<std::string>{"https://cafe.example/", "Café Crème"});
    index.add(RowID{2}, Date::fromUnixTime(30), std::vector<std::string>{"50% off", "snake_case"});
    index.add(RowID{3}, Date::fromUnixTime(20), std::vector<std::string>{"ΣΊΣΥΦΟΣ", "straße"});
    EXPECT_THAT(index.find("CAFÉ", 10), ElementsAre(RowID{1}));
    EXPECT_THAT(index.find("creme", 10), ElementsAre(RowID{1}));
    EXPECT_THAT(index.find("%", 10), ElementsAre(RowID{2}));
    EXPECT_THAT(index.find("e_c", 10), ElementsAre(RowID{2}));
    EXPECT_THAT(index.find("σίσυφος", 10), ElementsAre(RowID{3}));
    EXPECT_THAT(index.find("e", 10), ElementsAre(RowID{2}, RowID{3}, RowID{1}));
    EXPECT_THAT(index.find("e", 1), ElementsAre(RowID{2}));
    // A match may not run from one text into the next.
    EXPECT_THAT(index.find("example/café", 10), IsEmpty());
    index.remove({RowID{2}});
    EXPECT_THAT(index.find("e", 10), ElementsAre(RowID{3}, RowID{1}));
}

/// Whatever the dates and removals, the index answers as a plain search of every row would.
TEST(TextIndex, AgreesWithASearchOfEveryRow) {
    const auto seed = std::random_device()();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Folding has a test of its own.
    constexpr std::array words = {"news", "site", "cook", "travel", "e", "ab", "ba", "x"};
    // Later rows use fewer words, so that some blocks of the index lack some pairs of letters.
    const auto text = [&](std::size_t wordCount) {
        std::string text;
        for (std::size_t word = pick(4); word > 0; --word)
            text += words[pick(wordCount)];
        return text;
    };

    struct Row {
        RowID id;
        Date date;
        std::vector<std::string> texts;
        bool isRemoved = false;
    };
    std::vector<Row> rows;
    TextIndex index;
    for (std::size_t number = 1; number <= 5000; ++number) {
        // Mostly in order of date, as rows are added, but not always.
        const auto date = Date::fromUnixTime(static_cast<double>(pick(20) == 0 ? pick(5000) : number));
        const auto wordCount = number > 2500 ? words.size() - 3 : words.size();
        rows.push_back({RowID(number), date, {text(wordCount), text(wordCount)}});
        index.add(rows.back().id, date, rows.back().texts);
    }
    std::unordered_set<RowID> removed;
    for (int count = 0; count < 500; ++count) {
        auto& row = rows[pick(rows.size())];
        row.isRemoved = true;
        removed.insert(row.id);
    }
    index.remove(removed);

    for (int search = 0; search < 300; ++search) {
        auto needle = text(words.size()).substr(0, 1 + pick(6));
        if (search % 3 == 0 || needle.empty())
            needle = words[pick(words.size())];
        const auto limit = 1 + pick(search % 2 == 0 ? 10 : 6000);
        std::vector<std::pair<Date, RowID>> expected;
        for (const auto& row : rows) {
            if (!row.isRemoved && std::ranges::any_of(row.texts, [&](const std::string& text) {
                    return text.find(needle) != std::string::npos;
                }))
                expected.emplace_back(row.date, row.id);
        }
        std::ranges::sort(expected, std::greater());
        expected.resize(std::min(expected.size(), limit));
        ASSERT_EQ(index.find(needle, limit), mapped(expected, [](const auto& match) { return match.second; }))
            << needle << ", " << limit;
    }
}

} // namespace
} // namespace Harnwick
