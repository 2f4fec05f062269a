#pragma once

#include "Platform/Base/Subscription.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Harnwick {

/// Builds a store's search index a few milliseconds at a time for as long as the subscription lives, so that the
/// first key of a library window finds it ready rather than holding the main loop while every row is read. It starts
/// again after each change of `revision`, such as an import or a removal that made the store let its index go.
/// `prepare(count)` reads up to `count` rows more and tells whether the index is whole.
Subscription preparingSearch(std::function<bool(std::size_t)> prepare, std::function<std::uint64_t()> revision);

} // namespace Harnwick
