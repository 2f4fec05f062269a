#pragma once

#include <webkit/webkit-web-process-extension.h>

/// What the person's last act in a page lets it do: open one window, within a few seconds, from the frame that the
/// act was in or from a document above that frame, also after timers and network answers. The engine's own flag for
/// this ends with a timer of a second, a network answer loses it, and a message passes it to any frame, of any site.
namespace Harnwick::UserActivation {

/// Watches the person's acts in every frame from `world`, the browser's, where pages cannot reach, and makes each
/// frame's `open()`, and the clicks and submissions of its scripts, say to the browser whether its frame may have a
/// window.
void watch(WebKitScriptWorld* world);
/// Forgets the page's acts when it ends.
void serve(WebKitWebPage*);

} // namespace Harnwick::UserActivation
