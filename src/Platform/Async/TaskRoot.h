#pragma once

#include "Platform/Async/Task.h"

#include <memory>

namespace Harnwick {

/// The outermost task of a chain of awaiting tasks. Every resumption passes through it, so it knows when
/// the chain is running and puts off a cancellation that arrives from inside until the chain waits again.
class TaskRoot : public std::enable_shared_from_this<TaskRoot> {
public:
    explicit TaskRoot(Task<> task) : task_(std::move(task)) {}

    /// The root whose chain is running now.
    static std::weak_ptr<TaskRoot> current();

    void start();
    void resume(std::coroutine_handle<> waiter);
    void cancel();
    bool isActive() const { return task_ && !isCancelled_; }

private:
    void finish();

    std::optional<Task<>> task_;
    bool isRunning_ = false;
    bool isCancelled_ = false;
};

} // namespace Harnwick
