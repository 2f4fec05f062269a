#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/Subscription.h"

#include <functional>

namespace Harnwick {

namespace MainLoop {

enum class Priority {
    /// In turn with input and network events.
    normal,
    /// After those, and before the next frame is drawn.
    beforeDrawing,
    /// When there is nothing else to do.
    idle,
};

/// Runs `action` on the main thread in a later turn of the loop. Callable from any thread.
void post(std::function<void()> action, Priority priority = Priority::normal);

/// Waits for something to happen and handles it, for programs and tests without an `Application`.
void runOnce();

} // namespace MainLoop

/// Timers of the main thread. Each stops when its subscription is given up.
namespace Timer {

Subscription once(Duration delay, std::function<void()> action);
Subscription repeating(Duration interval, std::function<void()> action);

} // namespace Timer

} // namespace Harnwick
