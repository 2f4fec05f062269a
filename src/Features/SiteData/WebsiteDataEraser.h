#pragma once

#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick::WebsiteDataEraser {

/// Removes all that sites keep in the store, with the engine's caches. A moment after a page has loaded, the engine
/// writes to its disk cache which subresources the page used, also after a clear; so the store is cleared a second
/// time once what the open pages had pending has been written.
Task<> eraseAll(WebsiteDataStore);

} // namespace Harnwick::WebsiteDataEraser
