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

/// Every value as text, none for NULL; a statement that fails gives the rows that came before.
std::vector<Row> rows(Database& database, std::string_view sql) {
    std::vector<Row> result;
    try {
        database.query(sql, {}, [&](Database::Row row) {
            Row texts;
            texts.reserve(row.size());
            for (const auto& value : row)
                texts.push_back(asText(value));
            result.push_back(std::move(texts));
        });
    } catch (const DatabaseError&) {
        // A table or column that this version lacks, a damaged page or the time limit: what was read stays.
    }
    return result;
}

std::int64_t visitCount(const std::optional<std::string>& text) {
    const auto count = text ? Text::toInteger(*text) : std::nullopt;
    return count && *count >= 1 ? *count : 1;
}

BrowserImportPayload chromiumHistory(Database& database) {
    BrowserImportPayload payload{.source = Source::chromiumHistory};
    const auto found = rows(database, fmt::format("SELECT url, title, visit_count, last_visit_time FROM urls WHERE "
                                                  "last_visit_time > 0 ORDER BY last_visit_time DESC LIMIT {}",
                                                  2 * maximumVisits));
    for (const auto& row : found) {
        const auto url = row[0] ? webURL(*row[0]) : std::nullopt;
        if (!url) {
            ++payload.skipped;
            continue;
        }
        const auto time = row[3] ? Text::toInteger(*row[3]) : std::nullopt;
        const auto date = time && *time > 0 ? chromiumDate(*time) : std::nullopt;
        if (!date) {
            ++payload.skipped;
            continue;
        }
        if (payload.history.size() >= maximumVisits)
            break;
        payload.history.push_back({*url, cleanTitle(row[1].value_or(""), *url), *date, visitCount(row[2])});
    }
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
    const auto visits = rows(database, fmt::format("SELECT url, title, visit_count, last_visit_date FROM moz_places "
                                                   "WHERE visit_count > 0 AND last_visit_date IS NOT NULL ORDER BY "
                                                   "last_visit_date DESC LIMIT {}",
                                                   2 * maximumVisits));
    for (const auto& row : visits) {
        const auto url = row[0] ? webURL(*row[0]) : std::nullopt;
        if (!url) {
            ++payload.skipped;
            continue;
        }
        const auto time = row[3] ? Detail::decimal(*row[3]) : std::nullopt;
        const auto date = time ? unixDate(*time) : std::nullopt;
        if (!date) {
            ++payload.skipped;
            continue;
        }
        if (payload.history.size() >= maximumVisits)
            break;
        payload.history.push_back({*url, cleanTitle(row[1].value_or(""), *url), *date, visitCount(row[2])});
    }
    if (!hasBookmarks)
        return payload;

    const auto entries = rows(database, "SELECT b.id, b.parent, b.type, b.title, b.dateAdded, b.guid, p.url FROM "
                                        "moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id ORDER BY b.parent, "
                                        "b.position");
    std::unordered_map<std::string, Folder> folders;
    for (const auto& row : entries) {
        if (row[2] == "2" && row[0])
            folders.emplace(*row[0], Folder{row[1].value_or(""), row[3].value_or(""), row[5].value_or("")});
    }
    std::unordered_map<std::string, std::optional<FolderPath>> paths;
    for (const auto& row : entries) {
        if (row[2] != "1")
            continue;
        const auto url = row[6] ? webURL(*row[6]) : std::nullopt;
        if (!url) {
            ++payload.skipped;
            continue;
        }
        auto path = folderPath(folders, row[1].value_or(""), paths);
        if (!path || payload.bookmarks.size() >= maximumBookmarks)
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
        database = Database::openForeign(copy, databaseTimeLimit);
    } catch (const DatabaseError&) {
        throw HarnwickError::fileUnsupported("The database could not be opened");
    }
    std::vector<std::string> tables;
    for (auto& row : rows(*database, "SELECT name FROM sqlite_master WHERE type = 'table'")) {
        if (row[0])
            tables.push_back(std::move(*row[0]));
    }
    const auto has = [&](std::string_view name) { return std::ranges::find(tables, name) != tables.end(); };
    if (has("urls") && has("visits"))
        return chromiumHistory(*database);
    if (has("moz_places"))
        return firefoxProfile(*database, has("moz_bookmarks"));
    throw HarnwickError::fileUnsupported("This database is not a browser history file");
}

} // namespace Harnwick::BrowserDataImport
