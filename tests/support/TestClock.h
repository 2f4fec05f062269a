#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/Subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace Harnwick {

/// Timers that go off only when the test moves its clock on, in the order in which they fall due.
class TestClock {
public:
    /// In the form of `Timer::once`.
    auto timers() {
        return [this](Duration delay, std::function<void()> action) {
            auto timer = std::make_shared<Pending>(Pending{now_ + delay, std::move(action)});
            pending_.push_back(timer);
            return Subscription::endingWith([weak = std::weak_ptr(timer)] {
                if (const auto timer = weak.lock())
                    timer->action = nullptr;
            });
        };
    }

    /// Runs each timer that falls due up to `now + by`, at its own time.
    void advance(Duration by) {
        const auto until = now_ + by;
        while (true) {
            std::erase_if(pending_, [](const auto& timer) { return !timer->action; });
            const auto next = std::ranges::min_element(pending_, {}, [](const auto& timer) { return timer->due; });
            if (next == pending_.end() || (*next)->due > until)
                break;
            const auto timer = *next;
            pending_.erase(next);
            now_ = timer->due;
            std::exchange(timer->action, nullptr)();
        }
        now_ = until;
    }

    /// The timers that have yet to go off.
    std::size_t pendingCount() const {
        return std::ranges::count_if(pending_, [](const auto& timer) { return static_cast<bool>(timer->action); });
    }

private:
    struct Pending {
        Duration due;
        std::function<void()> action;
    };

    Duration now_{};
    std::vector<std::shared_ptr<Pending>> pending_;
};

} // namespace Harnwick
