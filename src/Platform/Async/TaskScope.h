#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Base/Handle.h"

#include <concepts>
#include <memory>
#include <vector>

namespace Harnwick {

class TaskRoot;

/// Runs tasks for an object and cancels them with it, so that nothing resumes into an object that is gone.
/// Declare it as the last member: its tasks then end while the other members are still whole.
///
/// An exception that leaves a task is dropped; catch what the user should hear about.
class TaskScope : Pinned {
public:
    TaskScope() = default;
    ~TaskScope();

    /// Runs `task` at once, up to the point where it first waits.
    void spawn(Task<> task);

    /// The same for a coroutine lambda, whose captures are kept for as long as it runs.
    template <std::invocable Body>
    void spawn(Body body) {
        spawn(keepingAlive(std::move(body)));
    }

    /// Cancels what is running and spawns `task`, for work that supersedes earlier work.
    template <typename TaskOrBody>
    void replace(TaskOrBody task) {
        cancel();
        spawn(std::move(task));
    }

    void cancel();
    bool isBusy() const;

private:
    template <typename Body>
    static Task<> keepingAlive(Body body) {
        co_await body();
    }

    std::vector<std::shared_ptr<TaskRoot>> roots_;
};

} // namespace Harnwick
