#pragma once

#include "Platform/URL/URL.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace Harnwick {

/// How a navigation is sent. `isForm` holds for a form's submission and for its resubmission.
struct NavigationMethod {
    std::string_view method = "GET";
    bool isForm = false;
};

/// What counts as a web address, and what a tab may open or submit. Callable from any thread.
namespace URLValidator {

/// The http or https address that typed or stored text stands for. A bare host gets "https://"; an address with
/// a user name or a password is refused.
std::optional<URL> url(std::string_view text);

/// Whether the text has the shape of a dotted host name or address.
bool looksLikeHost(std::string_view text);

/// Whether `url` is http or https, has a host and carries no credentials.
bool isWebAddress(const URL& url);

/// The site's root, which is all that the browser keeps of an address that it records unasked.
std::optional<URL> automaticSite(const std::optional<URL>& url);

bool isAllowedNavigation(const URL& url);

/// Whether `url` names a file in the program's resource folder or the downloads folder, or one that the person handed
/// to the program, links followed.
bool isLocalFile(const URL& url);
/// Lets tabs open the file at `path`, which the person handed to the program, from now until the program ends.
void allowHandedFile(const std::filesystem::path& path);
bool isLocalFile(const URL& url, std::span<const std::filesystem::path> roots);

/// Whether a navigation of this kind may be replaced by one to a cleaned address.
bool canRewriteNavigation(NavigationMethod how);

/// The address to load in place of `original`, or none when that would be unsafe or change nothing.
std::optional<URL> rewrittenGET(const URL& original, const URL& cleaned, NavigationMethod how = {});

/// Whether the navigation would send data over an unencrypted connection.
bool blocksInsecureSubmission(const URL& url, NavigationMethod how);

} // namespace URLValidator

} // namespace Harnwick
