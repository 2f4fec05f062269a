#pragma once

#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick::WebsiteDataEraser {

/// Removes all that sites keep in the store, with the engine's caches. What the engine still writes to its disk
/// cache afterwards, of the pages that are open, goes at the next start.
Task<> eraseAll(WebsiteDataStore);
/// The same as the program ends, which can't wait for the engine for ever: if the engine has not answered within
/// `limit`, this throws `TimedOut`. What it leaves, and what the engine writes after it, goes at the next start, by
/// the note that the program keeps on disk while the settings clear site data on leaving.
Task<> eraseAllBeforeQuitting(WebsiteDataStore, Duration limit);

} // namespace Harnwick::WebsiteDataEraser
