#pragma once

#include <utility>

namespace Harnwick {

/// Runs an action when the scope is left: by return, by exception, or because its task was cancelled.
template <typename Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (isArmed_)
            action_();
    }

    void dismiss() { isArmed_ = false; }

private:
    Action action_;
    bool isArmed_ = true;
};

} // namespace Harnwick
