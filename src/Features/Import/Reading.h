#pragma once

#include "Features/Import/BrowserDataImport.h"

// What the readers share beyond the namespace's interface.

namespace Harnwick::BrowserDataImport::Detail {

/// What one call of `parse` has spent so far, over all the archives that it opens.
struct Budget {
    int archiveDepth = 0;
    std::uint64_t extractedBytes = 0;
};

BrowserImportPayload parse(std::string_view data, std::string_view filename, Budget& budget);
BrowserImportPayload parseArchive(std::string_view data, Budget& budget);
/// `isLatin1`: the bytes are ISO 8859-1, and only the texts taken from them are converted.
BrowserImportPayload parseBookmarksHTML(std::string_view text, bool isLatin1);

/// Whether a bookmark with `url` is to be added by the rules of every reader; counts one that is not: without a web
/// address as skipped, and past `maximumBookmarks` as left out.
bool admitsBookmark(BrowserImportPayload& payload, const std::optional<URL>& url);

std::string latin1ToUTF8(std::string_view bytes);
/// For numbers from files: the whole text, without the locale, finite.
std::optional<double> decimal(std::string_view text);

} // namespace Harnwick::BrowserDataImport::Detail
