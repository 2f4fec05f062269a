#pragma once

#include "Platform/Async/Continuation.h"
#include "Platform/Async/TaskScope.h"

#include <deque>
#include <vector>

namespace Harnwick {

class TimedOut : public std::runtime_error {
public:
    TimedOut() : std::runtime_error("The request timed out.") {}
};

/// Cancels `task` and throws `TimedOut` when it takes longer than `limit`.
template <typename T>
Task<T> withTimeout(Duration limit, Task<T> task) {
    TaskScope scope;
    Subscription timer;
    co_return co_await suspend<T>([&](const Continuation<T>& done) {
        timer = Timer::once(limit, [done] { done.fail(TimedOut()); });
        scope.spawn(captureOutcome(std::move(task),
                                   [done](Outcome<T> outcome) { done.complete([&] { return outcome.take(); }); }));
    });
}

/// Runs the tasks side by side and tells how each ended, in their order.
template <typename T>
Task<std::vector<Outcome<T>>> whenAll(std::vector<Task<T>> tasks) {
    std::vector<Outcome<T>> outcomes(tasks.size());
    std::size_t remaining = tasks.size();
    TaskScope scope;
    co_await suspend([&](const Continuation<>& done) {
        if (tasks.empty())
            done.resume();
        for (std::size_t index = 0; index < tasks.size(); ++index) {
            scope.spawn(captureOutcome(std::move(tasks[index]), [&, index, done](Outcome<T> outcome) {
                outcomes[index] = std::move(outcome);
                if (--remaining == 0)
                    done.resume();
            }));
        }
    });
    co_return outcomes;
}

/// One run of a task that any number of others can await. It goes on when they are cancelled.
template <typename T = void>
class SharedTask {
public:
    /// Starts `task` at once.
    explicit SharedTask(Task<T> task) {
        scope_.spawn(captureOutcome(std::move(task), [this](Outcome<T> outcome) {
            outcome_ = std::move(outcome);
            for (const auto& waiter : std::exchange(waiters_, {}))
                waiter.complete([&] { return copyOfResult(); });
        }));
    }

    bool isFinished() const { return outcome_.isSet(); }

    Task<T> result() {
        if (isFinished())
            co_return copyOfResult();
        co_return co_await suspend<T>([&](const Continuation<T>& waiter) { waiters_.push_back(waiter); });
    }

private:
    T copyOfResult() const { return Outcome<T>(outcome_).take(); }

    Outcome<T> outcome_;
    std::vector<Continuation<T>> waiters_;
    TaskScope scope_;
};

/// Lets tasks take turns, in the order in which they asked: `const auto turn = co_await mutex.lock();`.
class AsyncMutex {
public:
    Task<Subscription> lock();

private:
    struct Waiter {
        std::optional<Continuation<>> continuation;
    };
    using Queue = std::deque<std::shared_ptr<Waiter>>;

    /// The front holds the lock.
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

} // namespace Harnwick
