#pragma once

#include "Core/Shared/ImportedData.h"
#include "Platform/Base/Enumeration.h"

#include <array>
#include <cstdint>
#include <optional>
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

    /// What the file holds beyond what was read, so that the user is told.
    struct Unread {
        /// Bookmarks past `maximumBookmarks`, left out.
        std::int64_t bookmarksPastLimit = 0;
        /// Whether the file has more than `maximumVisits` visits, of which only the newest were read.
        bool historyPastLimit = false;
        /// Whether a database's bookmarks or history could not be read to their end, for a damaged file or one that
        /// asks more work than its size explains. What came before is kept.
        bool bookmarksUnfinished = false;
        bool historyUnfinished = false;
        /// Of a database whose bookmarks could not be read to their end: how many it holds by its own count, when the
        /// damage left that count readable.
        std::optional<std::int64_t> bookmarksInFile;

        void add(const Unread& other) {
            bookmarksPastLimit += other.bookmarksPastLimit;
            historyPastLimit = historyPastLimit || other.historyPastLimit;
            // The counts of one damaged file say nothing of two.
            if (other.bookmarksUnfinished && bookmarksUnfinished)
                bookmarksInFile.reset();
            else if (other.bookmarksUnfinished)
                bookmarksInFile = other.bookmarksInFile;
            bookmarksUnfinished = bookmarksUnfinished || other.bookmarksUnfinished;
            historyUnfinished = historyUnfinished || other.historyUnfinished;
        }

        bool operator==(const Unread&) const = default;
    };

    Source source = Source::bookmarksHTML;
    /// In the order of the file.
    std::vector<ImportedBookmark> bookmarks;
    /// Newest first, but for the bookmarks HTML file, which has none.
    std::vector<ImportedVisit> history;
    /// Entries passed over for want of a web address or, in history, a time.
    std::int64_t skipped = 0;
    /// Archive members left unread because they may hold passwords, cards and the like.
    std::vector<std::string> ignoredFiles;
    Unread unread;
    /// Whether the file is a database that its browser writes through a log beside it, so that a copy taken while
    /// the browser runs lacks what the log still holds.
    bool keepsALog = false;

    bool operator==(const BrowserImportPayload&) const = default;
};

} // namespace Harnwick
