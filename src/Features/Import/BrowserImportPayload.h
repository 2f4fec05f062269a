#pragma once

#include "Core/Shared/ImportedData.h"
#include "Platform/Base/Enumeration.h"

#include <array>
#include <string>
#include <vector>

namespace Harnwick {

/// The kind of file that another browser exported.
enum class BrowserImportSource {
    safariExport,
    bookmarksHTML,
    chromiumBookmarks,
    chromiumHistory,
    chromeTakeout,
    firefoxBackup,
    firefoxProfile,
    safariHistory,
    archive,
};

constexpr auto casesOf(BrowserImportSource) {
    using enum BrowserImportSource;
    return std::to_array<Case<BrowserImportSource>>({
        {safariExport, "safariExport", "Safari export"},
        {bookmarksHTML, "bookmarksHTML", "Bookmarks file (HTML)"},
        {chromiumBookmarks, "chromiumBookmarks", "Chrome, Brave, Edge or Arc bookmarks"},
        {chromiumHistory, "chromiumHistory", "Chrome, Brave, Edge or Arc history"},
        {chromeTakeout, "chromeTakeout", "Google Takeout browser history"},
        {firefoxBackup, "firefoxBackup", "Firefox bookmarks backup"},
        {firefoxProfile, "firefoxProfile", "Firefox profile (places.sqlite)"},
        {safariHistory, "safariHistory", "Safari history"},
        {archive, "archive", "Browser data archive"},
    });
}

/// What one file of another browser holds. Nothing of it is saved until the user imports it.
struct BrowserImportPayload {
    using Source = BrowserImportSource;

    Source source = Source::bookmarksHTML;
    /// In the order of the file.
    std::vector<ImportedBookmark> bookmarks;
    /// Newest first, but for the bookmarks HTML file, which has none.
    std::vector<ImportedVisit> history;
    /// Entries passed over for want of a web address or, in history, a time.
    std::int64_t skipped = 0;
    /// Archive members left unread because they may hold passwords, cards and the like.
    std::vector<std::string> ignoredFiles;

    bool operator==(const BrowserImportPayload&) const = default;
};

} // namespace Harnwick
