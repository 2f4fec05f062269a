#pragma once

#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/BrowserDataImport.h"
#include "support/TestSupport.h"

#include <functional>

namespace Harnwick::Testing {

/// The sentence that the user reads for what `parse` threw, or "" when it read the file.
inline std::string failureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const HarnwickError& error) {
        return error.what();
    }
    return "";
}

/// The refusal of a file that `detail` names.
inline std::string unsupported(std::string_view detail) {
    return HarnwickError::fileUnsupported(detail).what();
}

/// The refusals that say what is wrong with a file, each a sentence of its own.
namespace Refusal {
inline const std::string tooLarge = "File is larger than 300 MB, so it can’t be imported.";
inline const std::string damagedZIP =
    "Damaged ZIP archive: the list of the files it holds can’t be read, so nothing can be imported from it.";
inline const std::string noFilesInArchive =
    "The archive has no bookmarks or history files, so nothing can be imported from it.";
inline const std::string notHistory =
    "This database is not a browser history file, so nothing can be imported from it. Choose the History file of "
    "Chrome, Brave, Edge or Arc, or the places.sqlite file of Firefox.";
inline const std::string cutShort =
    "This database is incomplete or damaged, so nothing can be imported from it. Copy the file again while its "
    "browser is closed, and choose the copy.";
inline const std::string emptyDatabase = "This database is empty, so nothing can be imported from it.";
inline const std::string notADatabase =
    "This file is named as a browser’s database but is none, so nothing can be imported from it. It may be "
    "damaged: copy the file again while its browser is closed, and choose the copy.";
inline const std::string emptyFile = "This file is empty, so nothing can be imported from it.";
inline const std::string unreadableJSON =
    "The JSON file could not be read, as it is damaged or not valid JSON. Nothing can be imported from it.";
inline const std::string notAnExportJSON =
    "This JSON file is not a bookmarks or history export, so nothing can be imported from it.";
inline const std::string notChromiumBookmarks =
    "Not a Chromium Bookmarks file: it holds no bookmark folders, so nothing can be imported from it.";
inline const std::string notAnExport = "Not a bookmarks or history export: nothing can be imported from this file.";
} // namespace Refusal

inline std::vector<std::string> addresses(const BrowserImportPayload& payload) {
    std::vector<std::string> result;
    for (const auto& bookmark : payload.bookmarks)
        result.push_back(bookmark.url.string());
    for (const auto& visit : payload.history)
        result.push_back(visit.url.string());
    return result;
}

} // namespace Harnwick::Testing
