#include "Platform/Async/Task.h"

#include "Platform/Async/Continuation.h"

namespace Harnwick {

Task<> sleepFor(Duration duration) {
    Subscription timer;
    co_await suspend([&](const Continuation<>& done) { timer = Timer::once(duration, [done] { done.resume(); }); });
}

Task<> yield() {
    co_await suspend(
        [](const Continuation<>& done) { MainLoop::post([done] { done.resume(); }, MainLoop::Priority::idle); });
}

} // namespace Harnwick
