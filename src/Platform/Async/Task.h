#pragma once

#include "Platform/Async/MainLoop.h"
#include "Platform/Async/Outcome.h"

#include <coroutine>

namespace Harnwick {

namespace Detail {

/// Owns a coroutine's frame.
template <typename Promise>
class Frame {
public:
    explicit Frame(Promise& promise) : handle_(std::coroutine_handle<Promise>::from_promise(promise)) {}
    Frame(Frame&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Frame& operator=(Frame other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Frame() {
        if (handle_)
            handle_.destroy();
    }

    std::coroutine_handle<Promise> handle() const { return handle_; }
    Promise& promise() const { return handle_.promise(); }

private:
    std::coroutine_handle<Promise> handle_;
};

/// Suspends a coroutine and goes on with another.
struct TransferTo : std::suspend_always {
    std::coroutine_handle<> target;
    std::coroutine_handle<> await_suspend(std::coroutine_handle<>) const noexcept { return target; }
};

template <typename T>
struct Returns {
    Outcome<T> outcome;
    void return_value(T value) { outcome.succeed(std::move(value)); }
};

template <>
struct Returns<void> {
    Outcome<void> outcome;
    void return_void() { outcome.succeed(); }
};

} // namespace Detail

/// A coroutine of the main thread. It starts when it is awaited or given to a `TaskScope`.
///
/// A task is cancelled by destroying it where it waits: its locals are destroyed, what it waited for is
/// told to stop, and no further line of it runs. Use `ScopeExit` for what must happen either way.
/// Since it outlives the call, a coroutine takes its arguments by value.
template <typename T = void>
class [[nodiscard]] Task {
public:
    using Result = T;

    struct promise_type : Detail::Returns<T> {
        std::coroutine_handle<> awaiter = std::noop_coroutine();

        Task get_return_object() { return Task(*this); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        Detail::TransferTo final_suspend() noexcept { return {{}, awaiter}; }
        void unhandled_exception() { this->outcome.fail(std::current_exception()); }
    };

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        frame_.promise().awaiter = awaiter;
        return frame_.handle();
    }
    T await_resume() { return frame_.promise().outcome.take(); }

private:
    friend class TaskRoot;

    explicit Task(promise_type& promise) : frame_(promise) {}

    Detail::Frame<promise_type> frame_;
};

Task<> sleepFor(Duration duration);

/// Lets the main loop handle input and draw before going on.
Task<> yield();

/// Runs `task` and hands its value or its exception to `receive`.
template <typename T, typename Receive>
Task<> captureOutcome(Task<T> task, Receive receive) {
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.succeed();
        } else {
            outcome.succeed(co_await task);
        }
    } catch (...) {
        outcome.fail(std::current_exception());
    }
    receive(std::move(outcome));
}

/// The task's value, or none when it throws.
template <typename T>
Task<std::optional<T>> orNone(Task<T> task) {
    try {
        co_return co_await task;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace Harnwick
