#pragma once

#include "Platform/Storage/File.h"

#include <optional>
#include <string>
#include <vector>

namespace Harnwick {

/// One item of the desktop's search: nothing but an id and a title.
struct SpotlightEntry {
    std::string id;
    std::optional<std::string> title;

    bool operator==(const SpotlightEntry&) const = default;
};

/// The file that the desktop's search reads: the entries of the last reindex, which replace the earlier ones (of
/// bookmarks and of history alike) in one step. Private to the user.
namespace SpotlightIndexWriter {

/// In the data folder.
Path defaultFile();
/// Throws `FileError`.
void replaceBookmarks(const Path& file, const std::vector<SpotlightEntry>& entries);
/// None where the file is missing or damaged.
std::vector<SpotlightEntry> read(const Path& file);
/// The ids of the entries whose title holds every term, ignoring case and accents, in the entries' order. No term
/// finds nothing.
std::vector<std::string> matching(const std::vector<SpotlightEntry>& entries, const std::vector<std::string>& terms);

} // namespace SpotlightIndexWriter

} // namespace Harnwick
