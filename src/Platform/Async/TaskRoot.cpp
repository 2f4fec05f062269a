#include "Platform/Async/TaskRoot.h"

#include <glib.h>

namespace Harnwick {
namespace {

TaskRoot* runningRoot = nullptr;

} // namespace

std::weak_ptr<TaskRoot> TaskRoot::current() {
    return runningRoot->weak_from_this();
}

void TaskRoot::start() {
    resume(task_->frame_.handle());
}

void TaskRoot::resume(std::coroutine_handle<> waiter) {
    const auto self = shared_from_this();
    TaskRoot* outer = std::exchange(runningRoot, this);
    isRunning_ = true;
    waiter.resume();
    isRunning_ = false;
    runningRoot = outer;

    if (task_->frame_.promise().outcome.error())
        g_debug("Operation failed; sensitive error details omitted");
    if (isCancelled_ || task_->frame_.handle().done())
        finish();
}

void TaskRoot::cancel() {
    isCancelled_ = true;
    if (!isRunning_)
        finish();
}

void TaskRoot::finish() {
    // Destructors in the frames may come back here, so the task is given up before it is destroyed.
    const auto task = std::exchange(task_, std::nullopt);
}

} // namespace Harnwick
