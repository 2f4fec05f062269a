#pragma once

#include <webkit/webkit.h>

namespace Harnwick {

class NavigationClient;
class WebView;

// For the code of this module that speaks to the engine.
/// The engine's own view under ours.
WebKitWebView* engineViewOf(const WebView&);
NavigationClient& navigationOf(WebView&);

} // namespace Harnwick
