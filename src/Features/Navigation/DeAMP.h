#pragma once

#include "Platform/URL/URL.h"

#include <optional>
#include <string_view>

/// Leads from an AMP copy of a page to the publisher's own.
namespace Harnwick::DeAMP {

/// The publisher's address behind that of an AMP cache or viewer.
std::optional<URL> canonicalURL(const URL& url);

/// Does the same for a page that only its markup gives away, and reports it to the "hwkxPrivacy" handler.
/// For the main frame, at the end of the document.
std::string_view userScript();

} // namespace Harnwick::DeAMP
