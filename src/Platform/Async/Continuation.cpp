#include "Platform/Async/Continuation.h"

#include "Platform/Async/TaskRoot.h"

namespace Harnwick::Detail {

void Suspension::await_suspend(std::coroutine_handle<> waiter) {
    waiter_ = waiter;
    root_ = TaskRoot::current();
}

void Suspension::wake() {
    MainLoop::post([self = shared_from_this()] {
        const auto root = self->root_.lock();
        if (root && self->waiter_)
            root->resume(std::exchange(self->waiter_, {}));
    });
}

void Suspension::leave() {
    claim();
    if (std::exchange(waiter_, {}))
        stopSource_.request_stop();
}

} // namespace Harnwick::Detail
