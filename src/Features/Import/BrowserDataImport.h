#pragma once

#include "Features/Import/BrowserImportPayload.h"
#include "Platform/JSON/JSONForward.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string_view>

/// Reads the files that other browsers export: bookmarks HTML, the JSON files of Chromium, Firefox, Safari and
/// Google Takeout, Chromium's and Firefox's databases, and ZIP archives of any of these. A file is recognised by
/// its content, never by its name. Every function works on any thread and makes no request.
///
/// Failures are of the kind `HarnwickError::Kind::fileUnsupported`, each with a sentence that says what is wrong with
/// the file, but for a temporary copy of a database that cannot be written.
namespace Harnwick::BrowserDataImport {

inline constexpr std::size_t maximumFileBytes = 300'000'000;
inline constexpr std::size_t maximumVisits = 50'000;
inline constexpr std::size_t maximumBookmarks = 100'000;
/// Deeper archives in archives are passed over, as a ZIP file that holds itself would never end.
inline constexpr int maximumArchiveDepth = 4;
/// What one file's archives may unpack in all.
inline constexpr std::size_t maximumExtractedBytes = 300'000'000;

// The failures that more than one reader gives, each a sentence of its own

inline constexpr std::string_view tooLargeFile = "File is larger than 300 MB, so it can’t be imported.";
inline constexpr std::string_view unreadableJSON =
    "The JSON file could not be read, as it is damaged or not valid JSON. Nothing can be imported from it.";
inline constexpr std::string_view notChromiumBookmarks =
    "Not a Chromium Bookmarks file: it holds no bookmark folders, so nothing can be imported from it.";

/// The bytes of a file that the user chose, read no further than one byte past `maximumFileBytes`, whatever the
/// file is: a pipe without a writer ends at once, and a device that never ends fails as too large. Throws
/// `FileError` when the system refuses, and `HarnwickError::cancelled` when `stop` is requested on the way.
std::string readFile(const std::filesystem::path& path, const std::stop_token& stop = {});

/// Recognises the file and reads it. `filename` only names the file in a failure, and may be empty.
BrowserImportPayload parse(std::string_view data, std::string_view filename);

// The readers, which `parse` picks

BrowserImportPayload parseArchive(std::string_view data);
/// Never fails.
BrowserImportPayload parseBookmarksHTML(std::string_view text);
BrowserImportPayload parseJSON(std::string_view data);
/// For a Chromium "Bookmarks" file that the caller has decoded.
BrowserImportPayload parseChromiumBookmarks(const JSON& object);
BrowserImportPayload parseSQLite(std::string_view data);

// The rules that every reader follows

/// An http or https address with a host and no credentials, of at most 4096 characters.
std::optional<URL> webURL(std::string_view text);
/// Trimmed and at most 500 characters, or the host when nothing is left.
std::string cleanTitle(std::string_view raw, const URL& url);
/// Seconds, milliseconds or microseconds since 1970, told apart by size.
std::optional<Date> unixDate(double value);
/// Microseconds since 1601.
std::optional<Date> chromiumDate(std::int64_t value);

// Pieces of the bookmarks HTML reader

std::string decodeEntities(std::string_view text);
/// Names in lower case, values as written; a later attribute of a name wins.
std::map<std::string, std::string> parseAttributes(std::string_view tag);
std::string stripTags(std::string_view text);

/// Whether an archive member may hold passwords, payment cards, extensions, autofill data or cookies.
bool isSensitive(std::string_view memberName);

/// Where database copies are written while they are read.
std::filesystem::path temporaryFolder();
/// Removes the copies that an earlier run could not, unless a read is under way.
void removeLeftoverCopies();

} // namespace Harnwick::BrowserDataImport
