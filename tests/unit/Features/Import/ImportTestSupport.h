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

inline std::string unsupported(std::string_view detail) {
    return HarnwickError::fileUnsupported(detail).what();
}

inline std::vector<std::string> addresses(const BrowserImportPayload& payload) {
    std::vector<std::string> result;
    for (const auto& bookmark : payload.bookmarks)
        result.push_back(bookmark.url.string());
    for (const auto& visit : payload.history)
        result.push_back(visit.url.string());
    return result;
}

} // namespace Harnwick::Testing
