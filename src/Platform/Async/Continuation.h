#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Base/ScopeExit.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <stop_token>

namespace Harnwick {

class TaskRoot;

/// Thrown into a task whose continuation was dropped unanswered: what it waited for no longer exists.
class Abandoned : public std::runtime_error {
public:
    Abandoned() : std::runtime_error("Stopped.") {}
};

namespace Detail {

/// The place where one task waits. Awaiting it suspends until `wake()`.
class Suspension : public std::enable_shared_from_this<Suspension> {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}

    /// True for the first caller only, who must then call `wake()`.
    bool claim() { return !isClaimed_.test_and_set(); }
    void wake();
    /// The task has left this place, by resuming or by being cancelled.
    void leave();

    std::stop_token stopToken() const { return stopSource_.get_token(); }

private:
    std::coroutine_handle<> waiter_;
    std::weak_ptr<TaskRoot> root_;
    std::atomic_flag isClaimed_;
    std::stop_source stopSource_;
};

template <typename T>
struct SuspensionFor : Suspension {
    Outcome<T> outcome;

    void fail(std::exception_ptr error) {
        if (!claim())
            return;
        outcome.fail(std::move(error));
        wake();
    }
};

} // namespace Detail

/// The means to resume a task that waits in `suspend`. It may be copied and used from any thread; the first
/// answer counts, and the task goes on in a later turn of the main loop, never inside the call.
template <typename T = void>
class Continuation {
public:
    explicit Continuation(const std::shared_ptr<Detail::SuspensionFor<T>>& suspension)
        : suspension_(suspension.get(),
                      [suspension](auto*) { suspension->fail(std::make_exception_ptr(Abandoned())); }) {}

    void resume(typename Outcome<T>::Value value = {}) const {
        if (!suspension_->claim())
            return;
        suspension_->outcome.succeed(std::move(value));
        suspension_->wake();
    }

    void fail(std::exception_ptr error) const { suspension_->fail(std::move(error)); }

    template <std::derived_from<std::exception> Error>
    void fail(Error error) const {
        fail(std::make_exception_ptr(std::move(error)));
    }

    /// Answers with what `produce` returns or throws.
    template <typename Produce>
    void complete(Produce&& produce) const {
        try {
            if constexpr (std::is_void_v<T>) {
                produce();
                resume();
            } else {
                resume(produce());
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    /// Stop is requested when the waiting task is cancelled.
    std::stop_token stopToken() const { return suspension_->stopToken(); }

private:
    std::shared_ptr<Detail::SuspensionFor<T>> suspension_;
};

/// Turns a callback into something to await: `start` is given the continuation that ends the wait.
template <typename T = void, typename Start>
Task<T> suspend(Start start) {
    const auto suspension = std::make_shared<Detail::SuspensionFor<T>>();
    const ScopeExit leave([&] { suspension->leave(); });
    start(Continuation<T>(suspension));
    co_await *suspension;
    co_return suspension->outcome.take();
}

} // namespace Harnwick
