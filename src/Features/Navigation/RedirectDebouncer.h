#pragma once

#include "Platform/URL/URL.h"

#include <optional>

/// Takes the destination out of a known click-tracking redirect, so that the tracker is never asked.
namespace Harnwick::RedirectDebouncer {

inline constexpr int maxBounces = 3;

/// The address inside up to `maxBounces` nested wrappers, or none when `url` is no wrapper.
std::optional<URL> unwrap(const URL& url);

/// The web address inside one wrapper. A wrapper that points at an ordinary page of its own host has none.
std::optional<URL> destination(const URL& wrapper);

} // namespace Harnwick::RedirectDebouncer
