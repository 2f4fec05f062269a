#pragma once

#include <memory>
#include <utility>

namespace Harnwick {

/// Keeps an observer, a timer or a signal handler in force for as long as it is held.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<void> registration) : registration_(std::move(registration)) {}
    Subscription(Subscription&&) = default;
    Subscription& operator=(Subscription&&) = default;

    /// A subscription that runs `end` when it is given up.
    template <typename End>
    static Subscription endingWith(End end) {
        return Subscription({new End(std::move(end)), [](End* action) {
                                 (*action)();
                                 delete action;
                             }});
    }

    explicit operator bool() const { return registration_ != nullptr; }
    void reset() { registration_.reset(); }

private:
    std::shared_ptr<void> registration_;
};

} // namespace Harnwick
