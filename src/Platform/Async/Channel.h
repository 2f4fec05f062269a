#pragma once

#include "Platform/Async/AsyncStream.h"
#include "Platform/Async/Continuation.h"

#include <deque>
#include <mutex>

namespace Harnwick {

/// Carries values from any thread or callback to one reader on the main thread. Copies share the channel.
template <typename T>
class Channel {
public:
    void send(T value) const {
        state_->change([&] { state_->queue.push_back(std::move(value)); });
    }

    /// Ends the stream after the values already sent, by throwing `error` if there is one.
    void finish(std::exception_ptr error = nullptr) const {
        state_->change([&] {
            state_->isFinished = true;
            state_->error = std::move(error);
        });
    }

    /// Stop is requested when the reader has gone.
    std::stop_token stopToken() const { return state_->readerGone.get_token(); }

    AsyncStream<T> stream() const {
        return read(state_, Subscription::endingWith([state = state_] { state->readerGone.request_stop(); }));
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<T> queue;
        bool isFinished = false;
        std::exception_ptr error;
        std::optional<Continuation<>> reader;
        std::stop_source readerGone;

        void change(auto apply) {
            const std::scoped_lock lock(mutex);
            if (isFinished)
                return;
            apply();
            if (reader)
                std::exchange(reader, std::nullopt)->resume();
        }

        void wakeWhenReadable(const Continuation<>& continuation) {
            const std::scoped_lock lock(mutex);
            if (isFinished || !queue.empty())
                continuation.resume();
            else
                reader = continuation;
        }

        std::deque<T> takeAll() {
            const std::scoped_lock lock(mutex);
            return std::exchange(queue, {});
        }
    };

    static AsyncStream<T> read(std::shared_ptr<State> state, [[maybe_unused]] Subscription whileReading) {
        while (true) {
            co_await suspend([&](const Continuation<>& continuation) { state->wakeWhenReadable(continuation); });
            auto values = state->takeAll();
            if (values.empty())
                break;
            for (auto& value : values)
                co_yield std::move(value);
        }
        if (state->error)
            std::rethrow_exception(state->error);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace Harnwick
