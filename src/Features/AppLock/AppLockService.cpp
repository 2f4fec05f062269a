#include "Features/AppLock/AppLockService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/ScopeExit.h"

#include <ctime>

namespace Harnwick {

std::string AppLockService::authenticationDescription() {
    return "Unlocking asks for your " + std::string(credentialTitle) + ".";
}

AppLockService::AppLockService(SettingsStore& settings, Check check, Clock clock)
    : settings_(settings), check_(std::move(check)), now_(std::move(clock)), isLocked_(*settings.appLockEnabled) {}

void AppLockService::noteBackground(WindowPhase phase) {
    if (isAuthenticating_ || !countsAsLeaving(phase))
        return;
    if (!lastBackground_)
        lastBackground_ = now_();
    if (!*settings_.appLockEnabled || *settings_.appLockTimeout != AppLockTimeout::immediately)
        return;
    isLocked_ = true;
}

void AppLockService::lockIfDue() {
    if (!*settings_.appLockEnabled) {
        isLocked_ = false;
        return;
    }
    if (isAuthenticating_)
        return;
    if (!hasUnlockedOnce_) {
        isLocked_ = true;
        return;
    }
    if (!lastBackground_)
        return;
    if (now_() - *lastBackground_ >= durationOf(*settings_.appLockTimeout))
        isLocked_ = true;
}

Task<bool> AppLockService::authenticate(std::string password) {
    // One check at a time: a second press waits for the first to end.
    while (isAuthenticating_)
        co_await suspend<bool>([this](const Continuation<bool>& turn) { waiting_.push_back(turn); });
    isAuthenticating_ = true;
    const ScopeExit finished([this] {
        isAuthenticating_ = false;
        for (const auto& waiter : std::exchange(waiting_, {}))
            waiter.resume(true);
    });
    const auto outcome = co_await check_(std::move(password));
    if (outcome.isUnavailable)
        throw HarnwickError::permissionDenied(unavailableSentence);
    if (!outcome.succeeded)
        throw HarnwickError::permissionDenied(!outcome.message.empty()  ? outcome.message
                                              : outcome.isWrongPassword ? wrongPasswordSentence
                                                                        : "Authentication failed.");
    isLocked_ = false;
    hasUnlockedOnce_ = true;
    lastBackground_.reset();
    co_return true;
}

Task<> AppLockService::enable(std::string password) {
    co_await authenticate(std::move(password));
    settings_.appLockEnabled.set(true);
}

AppLockService::Check AppLockService::systemCheck() {
    return [](std::string password) -> Task<SystemAuthentication::Outcome> {
        co_return co_await background(
            [password = std::move(password)]() mutable { return SystemAuthentication::check(std::move(password)); });
    };
}

Duration AppLockService::sinceBoot() {
    timespec moment{};
    clock_gettime(CLOCK_BOOTTIME, &moment);
    return std::chrono::seconds(moment.tv_sec) + std::chrono::nanoseconds(moment.tv_nsec);
}

} // namespace Harnwick
