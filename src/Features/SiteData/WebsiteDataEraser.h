#pragma once

#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick::WebsiteDataEraser {

/// Removes all that sites keep in the store, with the engine's caches. What the engine still writes to its disk
/// cache afterwards, of the pages that are open, goes at the next start.
Task<> eraseAll(WebsiteDataStore);

} // namespace Harnwick::WebsiteDataEraser
