#pragma once

#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick::WebsiteDataEraser {

/// Removes all that sites keep in the store, with the engine's caches. What the engine still writes to its disk
/// cache afterwards, of the pages that are open, goes at the next start.
Task<> eraseAll(WebsiteDataStore);
/// The same as the program ends, which can't wait for the engine for ever: if the engine has not answered within
/// `limit`, this throws `TimedOut`, and the next start removes the store's files before the engine reads them.
Task<> eraseAllBeforeQuitting(WebsiteDataStore, Duration limit);

} // namespace Harnwick::WebsiteDataEraser
