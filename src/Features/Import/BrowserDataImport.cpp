#include "Features/Import/BrowserDataImport.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/Reading.h"
#include "Platform/Text/Text.h"

#include <cmath>

namespace Harnwick::BrowserDataImport {

namespace {

constexpr std::size_t longestAddress = 4096;
constexpr std::size_t longestTitle = 500;
constexpr std::size_t jsonSniffBytes = 2048;
constexpr std::size_t htmlSniffCharacters = 8192;
constexpr double secondsFrom1601To1970 = 11'644'473'600;

/// The names that browsers give their databases of history and bookmarks, and the endings of a database's name.
bool isDatabaseName(std::string_view filename) {
    const auto base = Text::lowercased(filename.substr(filename.rfind('/') + 1));
    return base == "history" || base.ends_with(".sqlite") || base.ends_with(".sqlite3") || base.ends_with(".db");
}

} // namespace

std::optional<URL> webURL(std::string_view text) {
    const auto trimmed = Text::trim(text);
    if (Text::isLongerThan(trimmed, longestAddress))
        return std::nullopt;
    const auto parsed = URL::parse(trimmed);
    if (!parsed || !parsed->isWeb() || parsed->host().empty())
        return std::nullopt;
    return URLValidator::url(trimmed);
}

std::string cleanTitle(std::string_view raw, const URL& url) {
    const auto repaired = Text::repaired(raw);
    const auto trimmed = Text::trim(repaired);
    if (!trimmed.empty())
        return std::string(Text::prefix(trimmed, longestTitle));
    return url.host().empty() ? url.string() : url.host();
}

std::optional<Date> unixDate(double value) {
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    if (value > 1e14)
        return Date::fromUnixTime(value / 1'000'000);
    if (value > 1e11)
        return Date::fromUnixTime(value / 1'000);
    return Date::fromUnixTime(value);
}

std::optional<Date> chromiumDate(std::int64_t value) {
    if (value < 1)
        return std::nullopt;
    return Date::fromUnixTime(static_cast<double>(value) / 1'000'000 - secondsFrom1601To1970);
}

bool isSensitive(std::string_view memberName) {
    const auto slash = memberName.rfind('/');
    const auto base = Text::lowercased(slash == memberName.npos ? memberName : memberName.substr(slash + 1));
    for (const auto* part : {"password", "creditcard", "credit_card", "paymentcard", "payment", "card", "extension",
                             "autofill", "cookie"}) {
        if (Text::contains(base, part))
            return true;
    }
    return base.ends_with(".csv");
}

BrowserImportPayload parse(std::string_view data, std::string_view filename) {
    Detail::Budget budget;
    return Detail::parse(data, filename, budget);
}

BrowserImportPayload parseArchive(std::string_view data) {
    Detail::Budget budget;
    return Detail::parseArchive(data, budget);
}

BrowserImportPayload Detail::parse(std::string_view data, std::string_view filename, Budget& budget) {
    if (data.size() > maximumFileBytes)
        throw HarnwickError::unusableFile(tooLargeFile);
    if (data.empty())
        throw HarnwickError::unusableFile("This file is empty, so nothing can be imported from it.");
    if (data.starts_with(std::string_view("PK\x03\x04", 4)))
        return parseArchive(data, budget);
    if (data.starts_with(std::string_view("SQLite format 3\0", 16)))
        return parseSQLite(data);
    if (data.starts_with("mozLz4"))
        throw HarnwickError::fileUnsupported(
            "Firefox compressed backup (.jsonlz4). In Firefox choose Export Bookmarks to HTML instead.");

    const auto start = Text::repaired(data.substr(0, jsonSniffBytes));
    const auto sniffed = Text::trim(start);
    if (sniffed.starts_with('{') || sniffed.starts_with('['))
        return parseJSON(data);

    // Every marker is ASCII, so a file in ISO 8859-1 is scanned as it is and only what is taken from it converted.
    const bool isLatin1 = !Text::isValidUTF8(data);
    const auto head = isLatin1 ? latin1ToUTF8(data.substr(0, htmlSniffCharacters))
                               : std::string(Text::prefix(data, htmlSniffCharacters));
    const auto lowered = Text::lowercased(head);
    for (const auto* marker : {"netscape-bookmark-file", "<dt>", "<a href"}) {
        if (Text::contains(lowered, marker))
            return parseBookmarksHTML(data, isLatin1);
    }
    if (filename.empty())
        throw HarnwickError::unusableFile("Not a bookmarks or history export: nothing can be imported from this file.");
    if (isDatabaseName(filename))
        throw HarnwickError::unusableFile(
            "This file is named as a browser’s database but is none, so nothing can be imported from it. It may be "
            "damaged: copy the file again while its browser is closed, and choose the copy.");
    throw HarnwickError::fileUnsupported(filename);
}

std::string Detail::latin1ToUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        Text::append(text, static_cast<unsigned char>(byte));
    return text;
}

bool Detail::admitsBookmark(BrowserImportPayload& payload, const std::optional<URL>& url) {
    if (!url) {
        ++payload.skipped;
        return false;
    }
    if (payload.bookmarks.size() >= maximumBookmarks) {
        ++payload.unread.bookmarksPastLimit;
        return false;
    }
    return true;
}

std::optional<double> Detail::decimal(std::string_view text) {
    return Text::toDouble(text);
}

} // namespace Harnwick::BrowserDataImport
