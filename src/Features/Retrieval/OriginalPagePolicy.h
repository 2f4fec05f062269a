#pragma once

#include "Platform/Async/Task.h"
#include "Platform/URL/URL.h"

/// Keeps what the browser fetches for the assistant away from the user's network, local services and payment pages.
namespace Harnwick::OriginalPagePolicy {

/// Judged by the text alone: plain HTTPS to a public-looking host name. Callable from any thread.
bool allowed(const URL&);

/// Whether the address is allowed and its host stands for public addresses only. Any doubt is a no.
Task<bool> resolvesPublicly(URL);

/// The same two tests for plain HTTP as well as HTTPS, each on its own port.
bool allowedOverHTTP(const URL&);
Task<bool> resolvesPubliclyOverHTTP(URL);

} // namespace Harnwick::OriginalPagePolicy
