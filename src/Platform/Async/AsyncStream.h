#pragma once

#include "Platform/Async/Task.h"

namespace Harnwick {

/// A coroutine that awaits like a `Task` and hands out values with `co_yield`, one for each `next()`:
///
///     while (auto line = co_await lines.next()) ...
///
/// Destroying the stream cancels it. So does a cancelled `next()`, after which the stream must not be read again.
template <typename T>
class [[nodiscard]] AsyncStream {
public:
    struct promise_type {
        std::coroutine_handle<> reader;
        std::optional<T> element;
        std::exception_ptr error;

        AsyncStream get_return_object() { return AsyncStream(*this); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        Detail::TransferTo final_suspend() noexcept { return {{}, reader}; }
        Detail::TransferTo yield_value(T value) {
            element.emplace(std::move(value));
            return {{}, reader};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    /// The next value, or none at the end. Throws what the stream throws.
    Task<std::optional<T>> next() {
        if (!frame_ || frame_->handle().done())
            co_return std::nullopt;
        // While the stream runs, its frame belongs to this call and is cancelled with it.
        auto frame = *std::exchange(frame_, std::nullopt);
        co_await Resume{{}, frame.handle()};
        auto& promise = frame_.emplace(std::move(frame)).promise();
        if (promise.error)
            std::rethrow_exception(promise.error);
        co_return std::exchange(promise.element, std::nullopt);
    }

private:
    struct Resume : std::suspend_always {
        std::coroutine_handle<promise_type> stream;

        std::coroutine_handle<> await_suspend(std::coroutine_handle<> reader) const noexcept {
            stream.promise().reader = reader;
            return stream;
        }
    };

    explicit AsyncStream(promise_type& promise) : frame_(std::in_place, promise) {}

    std::optional<Detail::Frame<promise_type>> frame_;
};

} // namespace Harnwick
