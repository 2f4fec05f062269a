#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/UUID.h"

#include <filesystem>
#include <vector>

namespace Harnwick {

/// A page that another application has shared with the browser.
struct SharedInboxRecord {
    UUID id = UUID::generate();
    std::string urlString;
    std::string title;
    /// "note" or "ask", if its writer was one of ours.
    std::string destination;
    Date createdAt = Date::now();

    bool operator==(const SharedInboxRecord&) const = default;
};

/// The folder through which shared pages reach the browser from another process, one JSON file each.
namespace SharedInboxFileStore {

std::filesystem::path directory();

/// Returns the file. Throws unless the address is that of a web page, without a user name or password.
std::filesystem::path write(const SharedInboxRecord& record);
/// Oldest first. A file that cannot be read, or is not named after its record, is skipped and left in place.
std::vector<SharedInboxRecord> pending();
void remove(const UUID& id);

} // namespace SharedInboxFileStore

} // namespace Harnwick
