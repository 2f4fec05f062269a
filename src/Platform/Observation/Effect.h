#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Base/Subscription.h"
#include "Platform/Observation/Observable.h"

#include <functional>
#include <optional>

namespace Harnwick {

/// Runs `body` now, and again whenever something that it read has changed. Changes are gathered: the body
/// runs at most once a frame, outside the code that made them, and effects made earlier run first.
Subscription effect(std::function<void()> body);

/// Runs `body` without the surrounding effect coming to depend on what it reads.
void untracked(const std::function<void()>& body);

/// Runs the effects that are due now, rather than before the next frame.
void flushEffects();

/// Waits until `holds` is true, asking it now and again after each change of what it read, but no longer than `limit`.
/// Tells whether it came true in time.
Task<bool> until(Duration limit, std::function<bool()> holds);

/// Calls `receive` with the value of `read` now and after each change of that value.
template <std::invocable Read, typename Receive>
Subscription observe(Read read, Receive receive) {
    using Value = std::decay_t<std::invoke_result_t<Read&>>;
    return effect([read = std::move(read), receive = std::move(receive), last = std::optional<Value>()]() mutable {
        Value value = read();
        if constexpr (std::equality_comparable<Value>) {
            if (last.has_value() && *last == value)
                return;
        }
        last.emplace(std::move(value));
        untracked([&] { receive(*last); });
    });
}

/// Like `observe`, without the call for the present value.
template <std::invocable Read, typename Receive>
Subscription onChange(Read read, Receive receive) {
    return observe(std::move(read), [receive = std::move(receive), isFirst = true](const auto& value) mutable {
        if (!std::exchange(isFirst, false))
            receive(value);
    });
}

} // namespace Harnwick
