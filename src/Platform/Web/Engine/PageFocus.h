#pragma once

#include <webkit/webkit.h>

/// The page as stops of its window's keyboard focus chain.
namespace Harnwick::PageFocus {

/// Tab and Shift+Tab go into the page at its first or last stop and, past its last or first, on to the controls of
/// the window around it, round and round.
void joinFocusChain(WebKitWebView*);

} // namespace Harnwick::PageFocus
