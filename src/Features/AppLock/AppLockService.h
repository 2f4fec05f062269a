#pragma once

#include "Core/Settings/SettingsStore.h"
#include "Platform/Async/Continuation.h"
#include "Platform/Authentication/SystemAuthentication.h"

#include <functional>
#include <optional>

namespace Harnwick {

/// Where a window stands as the desktop sees it.
enum class WindowPhase {
    active,
    /// Another window, or nothing, has the focus.
    inactive,
    /// Minimised, hidden, or behind the locked screen or a suspend.
    background,
};

/// Decides when one window is locked, and unlocks it with the user's login password. Main thread only; each window
/// has its own, and callers copy `isLocked()` into the window's observable flag after each call that may change it.
class AppLockService : Pinned {
public:
    /// Seconds on a clock that goes on through a suspend.
    using Clock = std::function<Duration()>;
    /// Runs the system's check of a password, off the main thread.
    using Check = std::function<Task<SystemAuthentication::Outcome>(std::string password)>;

    static constexpr std::string_view credentialTitle = "login password";
    static constexpr std::string_view unavailableSentence = "Device authentication is unavailable.";
    static constexpr std::string_view wrongPasswordSentence = "That password is wrong. Try again.";
    static std::string authenticationDescription();
    /// There is no biometry of its own here: the system's sign-in stack may include a reader, and then asks for it.
    static std::string biometryTitle() { return std::string(credentialTitle); }

    /// A window whose lock is on when it is built starts locked, before anything of it is shown.
    explicit AppLockService(SettingsStore&, Check = systemCheck(), Clock = sinceBoot);

    bool isLocked() const { return isLocked_; }
    void setLocked(bool isLocked) { isLocked_ = isLocked; }
    bool isAuthenticating() const { return isAuthenticating_; }
    bool hasUnlockedOnce() const { return hasUnlockedOnce_; }

    /// Only the background counts as leaving: losing the focus does not.
    static bool countsAsLeaving(WindowPhase phase) { return phase == WindowPhase::background; }
    /// Remembers the first departure since the last unlock, and locks at once when the delay is "Immediately".
    void noteBackground(WindowPhase);
    /// On a return: locks when the delay has passed since the first departure, or when this window was never
    /// unlocked. With the lock off it clears the flag.
    void lockIfDue();

    /// Checks the password and unlocks on success. A check that is running is waited for first. Throws
    /// `HarnwickError::permissionDenied` with what the stack said on a refusal, `wrongPasswordSentence` when it said
    /// nothing of a wrong password, or `unavailableSentence` where nothing can check a password; then nothing changes.
    Task<bool> authenticate(std::string password);
    /// Turns the lock on only after a successful check, which counts as an unlock of this window. Throws as
    /// `authenticate` does, and then the setting stays off.
    Task<> enable(std::string password);

    static Check systemCheck();
    static Duration sinceBoot();

private:
    SettingsStore& settings_;
    Check check_;
    Clock now_;
    bool isLocked_ = false;
    std::optional<Duration> lastBackground_;
    bool isAuthenticating_ = false;
    bool hasUnlockedOnce_ = false;
    std::vector<Continuation<bool>> waiting_;
};

} // namespace Harnwick
