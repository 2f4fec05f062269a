#pragma once

#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick::CookieControlService {

/// Removes the cookies of a host, of its parent domains and of its subdomains, and tells how many there were.
Task<std::size_t> clearCookies(std::string host, WebsiteDataStore);

} // namespace Harnwick::CookieControlService
