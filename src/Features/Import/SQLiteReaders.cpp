#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/Reading.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Base/UUID.h"
#include "Platform/Database/Database.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <atomic>
#include <unordered_map>

namespace Harnwick::BrowserDataImport {

namespace {

using Source = BrowserImportPayload::Source;
using Row = std::vector<std::optional<std::string>>;

constexpr std::string_view copyPrefix = "import-";
constexpr std::string_view copySuffix = ".sqlite";
constexpr auto firefoxRootGUIDs = std::to_array<std::string_view>(
    {"root________", "menu________", "toolbar_____", "unfiled_____", "mobile______", "tags________"});
/// The work that the queries of one file may spend, in steps of SQLite's machine: those of a real history or profile
/// spend less than one step a byte, so only a file made to keep them working meets the limit.
constexpr std::uint64_t stepsForAnyFile = 20'000'000;
constexpr std::uint64_t stepsPerByte = 16;
/// Where the file's header says how it is written, and the value that means through a write-ahead log.
constexpr std::size_t writeVersionOffset = 18;
constexpr char writeAheadLogVersion = 2;
/// How many folders a bookmark's path climbs at most; a cycle or a very deep tree ends there.
constexpr std::size_t deepestFolderPath = 64;

std::atomic<int> readsUnderWay{0};

std::optional<std::string> asText(const SQLValue& value) {
    return std::visit(
        Overloaded{
            [](std::monostate) -> std::optional<std::string> { return std::nullopt; },
            [](std::int64_t number) -> std::optional<std::string> { return std::to_string(number); },
            [](double number) -> std::optional<std::string> { return fmt::format("{}", number); },
            [](const std::string& text) -> std::optional<std::string> { return text; },
            [](const Bytes& bytes) -> std::optional<std::string> { return std::string(asStringView(bytes)); },
        },
        value);
}

/// What one statement gave, every value as text and none for NULL.
struct Rows {
    std::vector<Row> rows;
    /// False when the statement failed on the way, for a damaged page or the limit of work; what came before stays.
    bool isWhole = true;
};

/// A statement that this version of the file cannot run, for a table or column that it lacks, gives no rows.
Rows rows(Database& database, std::string_view sql) {
    Rows result;
    if (!database.prepares(sql))
        return result;
    try {
        database.query(sql, {}, [&](Database::Row row) {
            Row texts;
            texts.reserve(row.size());
            for (const auto& value : row)
                texts.push_back(asText(value));
            result.rows.push_back(std::move(texts));
        });
    } catch (const DatabaseError&) {
        result.isWhole = false;
    }
    return result;
}

std::int64_t visitCount(const std::optional<std::string>& text) {
    const auto count = text ? Text::toInteger(*text) : std::nullopt;
    return count && *count >= 1 ? *count : 1;
}

/// The visits of a history query, newest first: its columns are the address, the title, the count and the time,
/// which `date` reads.
void readVisits(const Rows& found, BrowserImportPayload& payload,
                const std::function<std::optional<Date>(const std::string&)>& date) {
    payload.unread.historyUnfinished = !found.isWhole;
    for (const auto& row : found.rows) {
        const auto url = row[0] ? webURL(*row[0]) : std::nullopt;
        const auto time = row[3] ? date(*row[3]) : std::nullopt;
        if (!url || !time) {
            // Past the limit only the first visit that would have been kept is looked for.
            if (payload.history.size() < maximumVisits)
                ++payload.skipped;
            continue;
        }
        if (payload.history.size() >= maximumVisits) {
            payload.unread.historyPastLimit = true;
            break;
        }
        payload.history.push_back({*url, cleanTitle(row[1].value_or(""), *url), *time, visitCount(row[2])});
    }
}

BrowserImportPayload chromiumHistory(Database& database) {
    BrowserImportPayload payload{.source = Source::chromiumHistory};
    readVisits(rows(database, fmt::format("SELECT url, title, visit_count, last_visit_time FROM urls WHERE "
                                          "last_visit_time > 0 ORDER BY last_visit_time DESC LIMIT {}",
                                          2 * maximumVisits)),
               payload, [](const std::string& text) -> std::optional<Date> {
                   const auto time = Text::toInteger(text);
                   return time && *time > 0 ? chromiumDate(*time) : std::nullopt;
               });
    return payload;
}

struct Folder {
    std::string parent;
    std::string title;
    std::string guid;
};

/// The folders from the root down to `parent`, or none for a tag's entry.
std::optional<FolderPath> folderPath(const std::unordered_map<std::string, Folder>& folders, std::string parent,
                                     std::unordered_map<std::string, std::optional<FolderPath>>& known) {
    if (const auto cached = known.find(parent); cached != known.end())
        return cached->second;
    std::vector<std::string> names;
    const auto start = parent;
    std::optional<FolderPath> result;
    for (std::size_t visited = 0;; ++visited) {
        const auto folder = folders.find(parent);
        if (folder == folders.end() || visited == deepestFolderPath) {
            std::ranges::reverse(names);
            result = FolderPath(names);
            break;
        }
        if (folder->second.guid == "tags________")
            break;
        if (std::ranges::find(firefoxRootGUIDs, folder->second.guid) == firefoxRootGUIDs.end()) {
            if (const auto title = Text::trim(folder->second.title); !title.empty())
                names.push_back(Text::repaired(title));
        }
        parent = folder->second.parent;
    }
    known.emplace(start, result);
    return result;
}

BrowserImportPayload firefoxProfile(Database& database, bool hasBookmarks) {
    BrowserImportPayload payload{.source = Source::firefoxProfile};
    readVisits(rows(database, fmt::format("SELECT url, title, visit_count, last_visit_date FROM moz_places WHERE "
                                          "visit_count > 0 AND last_visit_date IS NOT NULL ORDER BY last_visit_date "
                                          "DESC LIMIT {}",
                                          2 * maximumVisits)),
               payload, [](const std::string& text) -> std::optional<Date> {
                   const auto time = Detail::decimal(text);
                   return time ? unixDate(*time) : std::nullopt;
               });
    if (!hasBookmarks)
        return payload;

    const auto entries = rows(database, "SELECT b.id, b.parent, b.type, b.title, b.dateAdded, b.guid, p.url FROM "
                                        "moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id ORDER BY b.parent, "
                                        "b.position");
    payload.unread.bookmarksUnfinished = !entries.isWhole;
    if (!entries.isWhole) {
        // The table's indexes may still count what its damaged pages no longer give.
        const auto counted = rows(database, "SELECT count(*) FROM moz_bookmarks WHERE type = 1 AND parent NOT IN "
                                            "(SELECT id FROM moz_bookmarks WHERE parent = (SELECT id FROM "
                                            "moz_bookmarks WHERE guid = 'tags________'))");
        if (counted.isWhole && counted.rows.size() == 1 && counted.rows[0].size() == 1 && counted.rows[0][0])
            payload.unread.bookmarksInFile = Text::toInteger(*counted.rows[0][0]);
    }
    std::unordered_map<std::string, Folder> folders;
    for (const auto& row : entries.rows) {
        if (row[2] == "2" && row[0])
            folders.emplace(*row[0], Folder{row[1].value_or(""), row[3].value_or(""), row[5].value_or("")});
    }
    std::unordered_map<std::string, std::optional<FolderPath>> paths;
    for (const auto& row : entries.rows) {
        if (row[2] != "1")
            continue;
        const auto url = row[6] ? webURL(*row[6]) : std::nullopt;
        auto path = url ? folderPath(folders, row[1].value_or(""), paths) : FolderPath();
        // A tag's entry is no bookmark.
        if (!path || !Detail::admitsBookmark(payload, url))
            continue;
        const auto added = row[4] ? Detail::decimal(*row[4]) : std::nullopt;
        payload.bookmarks.push_back({
            .url = *url,
            .title = cleanTitle(row[3].value_or(""), *url),
            .folderPath = std::move(*path),
            .addedAt = added ? unixDate(*added) : std::nullopt,
        });
    }
    return payload;
}

} // namespace

std::filesystem::path temporaryFolder() {
    return Directories::cache();
}

void removeLeftoverCopies() {
    if (readsUnderWay.load() > 0)
        return;
    for (const auto& entry : Files::list(temporaryFolder())) {
        const auto name = entry.filename().string();
        if (name.starts_with(copyPrefix) && name.ends_with(copySuffix)) {
            try {
                Files::remove(entry);
            } catch (const std::exception&) {
                // Tried again at the next start.
            }
        }
    }
}

namespace {

/// Whether the database's header names more pages than the file holds, as in a copy cut short, or is itself cut short
/// or names a page size that no database has.
bool isCutShort(std::string_view data) {
    constexpr std::size_t headerSize = 100, pageSizeOffset = 16, changeCounterOffset = 24, pageCountOffset = 28,
                          validForOffset = 92;
    if (data.size() < headerSize)
        return true;
    const auto number = [&](std::size_t offset, std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t index = 0; index < bytes; ++index)
            value = (value << 8) | static_cast<unsigned char>(data[offset + index]);
        return value;
    };
    const auto encodedPageSize = number(pageSizeOffset, 2);
    const auto pageSize = encodedPageSize == 1 ? std::uint64_t{65'536} : encodedPageSize;
    // A header with no size that SQLite writes is as damaged as one cut short.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return true;
    if (data.size() % pageSize != 0)
        return true;
    // The page count is kept only by the writers that say so by this copy of the change counter.
    const auto isCountKept = number(validForOffset, 4) == number(changeCounterOffset, 4);
    return isCountKept && number(pageCountOffset, 4) * pageSize > data.size();
}

constexpr std::string_view cutShort =
    "This database is incomplete or damaged, so nothing can be imported from it. Copy the file again "
    "while its browser is closed, and choose the copy.";

} // namespace

BrowserImportPayload parseSQLite(std::string_view data) {
    ++readsUnderWay;
    const ScopeExit done([] { --readsUnderWay; });

    const auto folder = temporaryFolder();
    Files::createDirectory(folder);
    const auto copy = folder / fmt::format("{}{}{}", copyPrefix, UUID::generate().string(), copySuffix);
    Files::write(copy, data);
    const ScopeExit removeCopy([&] {
        try {
            Files::remove(copy);
        } catch (const std::exception&) {
            // A copy left behind is removed at the next start.
        }
    });

    std::unique_ptr<Database> database;
    try {
        database = Database::openForeign(copy, stepsForAnyFile + stepsPerByte * data.size());
    } catch (const DatabaseError&) {
        throw HarnwickError::unusableFile(
            "The database could not be opened, so nothing can be imported from it. It may be damaged or incomplete.");
    }
    // What a copy cut short still holds may be any part of what its browser wrote.
    if (isCutShort(data))
        throw HarnwickError::unusableFile(cutShort);
    std::vector<std::string> tables;
    BrowserImportPayload payload;
    bool isHistory = false;
    try {
        for (auto& row : rows(*database, "SELECT name FROM sqlite_master WHERE type = 'table'").rows) {
            if (row[0])
                tables.push_back(std::move(*row[0]));
        }
        const auto has = [&](std::string_view name) { return std::ranges::find(tables, name) != tables.end(); };
        if (has("urls") && has("visits")) {
            payload = chromiumHistory(*database);
            isHistory = true;
        } else if (has("moz_places")) {
            payload = firefoxProfile(*database, has("moz_bookmarks"));
            isHistory = true;
        }
    } catch (const DatabaseError&) {
        throw HarnwickError::unusableFile(cutShort);
    }
    const bool keepsALog = data.size() > writeVersionOffset && data[writeVersionOffset] == writeAheadLogVersion;
    // A browser that is open may keep all that it wrote, its tables too, in the log beside its database until it
    // closes: that is said of a payload with nothing in it that keeps a log.
    if (tables.empty() && keepsALog)
        return {.keepsALog = true};
    if (tables.empty())
        throw HarnwickError::unusableFile("This database is empty, so nothing can be imported from it.");
    if (!isHistory)
        throw HarnwickError::unusableFile(
            "This database is not a browser history file, so nothing can be imported from it. Choose the History "
            "file of Chrome, Brave, Edge or Arc, or the places.sqlite file of Firefox.");
    payload.keepsALog = keepsALog;
    return payload;
}

} // namespace Harnwick::BrowserDataImport
