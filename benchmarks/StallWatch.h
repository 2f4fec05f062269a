#pragma once

#include "Platform/Async/MainLoop.h"

namespace Harnwick {

/// The longest time that the main loop went without turning, while it lives.
class StallWatch {
public:
    StallWatch()
        : heartbeat_(Timer::repeating(1ms, [this, last = Date::now()]() mutable {
              longest_ = std::max(longest_, Date::now() - std::exchange(last, Date::now()));
          })) {}

    double longestMilliseconds() const { return longest_ / 1ms; }

private:
    Duration longest_{};
    Subscription heartbeat_;
};

} // namespace Harnwick
