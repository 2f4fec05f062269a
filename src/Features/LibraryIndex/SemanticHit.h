#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/UUID.h"

#include <string>

namespace Harnwick {

/// A stored chunk that a search by meaning found, as its citations read it.
struct SemanticHit {
    /// The chunk's, so that two hits of one search never share it.
    UUID id;
    std::string pageTitle;
    /// As stored: a site's root for a visited page, or the address or key of a library item.
    std::string sourceURLString;
    std::string text;
    /// When the chunk was stored.
    Date createdAt;
    /// Higher is closer; never under the index's least similarity.
    float score = 0;

    bool operator==(const SemanticHit&) const = default;
};

} // namespace Harnwick
