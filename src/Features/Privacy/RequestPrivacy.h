#pragma once

#include "Platform/URL/URL.h"

#include <optional>
#include <string>
#include <string_view>

/// What the browser changes in the headers of every request of a page before it leaves, whatever the page asked
/// for. Needs neither the main thread nor the toolkit: the web processes use it.
namespace Harnwick::RequestPrivacy {

/// The "Sec-GPC" header, which tells a server that the user does not want their data sold or shared.
inline constexpr std::string_view globalPrivacyControlHeader = "Sec-GPC";
inline constexpr std::string_view globalPrivacyControlValue = "1";

/// The Referer header that a request to `destination` may carry, by the policy "strict-origin-when-cross-origin":
/// the whole address within its origin, only the origin to another origin, and nothing from a secure page to an
/// address that is not. Never more than `sent`, which the page's own policy may already have cut; none for nothing.
std::optional<std::string> referrer(std::string_view sent, const URL& destination);

/// Whether a page of `document` may load `resource`. A local page may load the files of its own folder and of the
/// folders within it, and no other file of this computer: a page handed over from one folder must not read, run or
/// measure what lies in another. Anything else is for the page's other rules to judge.
bool mayLoad(const URL& document, const URL& resource);

} // namespace Harnwick::RequestPrivacy
