#pragma once

#include "Environment/AppEnvironment.h"

namespace Harnwick {

/// Stands between a new window and its environment, and offers a way on when the local store does not open.
class LaunchGate : Pinned {
public:
    explicit LaunchGate(ProcessStore& process) : process_(process) {}

    /// Does nothing once it has succeeded.
    void boot();
    /// Sets the local store aside and boots again, with an empty one. Does nothing while `canResetStore` is false.
    void resetStore();
    /// Hands addresses to the environment, now or when there is one.
    void open(std::vector<HandedAddress> addresses);

    // All four are observable.
    AppEnvironment* environment() const { return environment_->get(); }
    const std::optional<std::string>& launchError() const { return *launchError_; }
    bool didResetStore() const { return *didResetStore_; }
    /// Whether a reset could help after the last failure: only for a store whose files are damaged, and not while
    /// its folder cannot be written to. Where it can't, the failure says what to do instead.
    bool canResetStore() const { return *canResetStore_; }

private:
    void fail(const std::exception& error, bool isStoreDamaged);

    ProcessStore& process_;
    Observable<std::unique_ptr<AppEnvironment>> environment_;
    Observable<std::optional<std::string>> launchError_;
    Observable<bool> didResetStore_;
    Observable<bool> canResetStore_{true};
    std::vector<HandedAddress> waitingAddresses_;
};

} // namespace Harnwick
