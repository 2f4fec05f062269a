#pragma once

#include "Platform/GLib/GRef.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Web/Navigation.h"
#include "Platform/Web/UserScript.h"

#include <webkit/webkit.h>

/// Between the engine's values and ours.
namespace Harnwick {

std::optional<URL> urlFrom(const char* uri);
/// None when the address is one that we cannot read.
std::optional<NavigationAction> actionFrom(WebKitNavigationAction*);
LoadError loadErrorFrom(const GError&);

/// Null for the page's world.
const char* nameOf(ScriptWorld);
/// Null for what JSON cannot hold.
JSON jsonFrom(JSCValue*);

} // namespace Harnwick
