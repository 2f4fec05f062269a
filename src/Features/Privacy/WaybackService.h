#pragma once

#include "Platform/Async/Task.h"
#include "Platform/URL/URL.h"

#include <optional>
#include <string_view>

/// Finds a saved copy of a page in the Wayback Machine.
namespace Harnwick::WaybackService {

/// Who receives the page's address, as the user is told.
inline constexpr std::string_view domain = "archive.org";

URL availabilityEndpoint();

/// Whether an HTTP status suggests that the page is gone or its server down.
bool isUnavailableStatus(int status);

/// The closest snapshot of `page`, or none. Sends the address and nothing else; throws when the service cannot
/// be reached.
Task<std::optional<URL>> snapshotURL(URL page, URL endpoint = availabilityEndpoint());

/// The snapshot that an answer names. It is always a web address on the archive's own host.
std::optional<URL> parseSnapshot(std::string_view body);

} // namespace Harnwick::WaybackService
