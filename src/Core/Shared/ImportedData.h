#pragma once

#include "Platform/Base/Date.h"
#include "Platform/URL/URL.h"

// What is read from another browser's files.

namespace Harnwick {

struct ImportedBookmark {
    URL url;
    std::string title;
    /// The enclosing folders, outermost first.
    std::vector<std::string> folderPath;
    std::optional<Date> addedAt;

    bool operator==(const ImportedBookmark&) const = default;
};

struct ImportedVisit {
    URL url;
    std::string title;
    Date lastVisit;
    std::int64_t visitCount = 1;

    bool operator==(const ImportedVisit&) const = default;
};

} // namespace Harnwick
