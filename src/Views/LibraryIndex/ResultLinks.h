#pragma once

#include "Platform/URL/URL.h"

namespace Harnwick {

/// A stored source address that may be loaded into a tab: a web address only, never a key such as "note://…".
inline std::optional<URL> webAddressOf(std::string_view stored) {
    auto url = URL::parse(stored);
    return url && (url->scheme() == "http" || url->scheme() == "https") ? url : std::nullopt;
}

} // namespace Harnwick
