#include "Core/Utilities/HarnwickError.h"
#include "Features/AppLock/AppLockService.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using enum WindowPhase;

/// A window's lock with a clock and a password check of the test's own.
struct Lock {
    UserDefaults defaults;
    SettingsStore settings{defaults};
    Duration now = 1000s;
    SystemAuthentication::Outcome answer{.succeeded = true};
    std::vector<std::string> passwordsChecked;
    std::unique_ptr<AppLockService> service;

    explicit Lock(bool isOn, AppLockTimeout timeout = AppLockTimeout::immediately) {
        settings.appLockEnabled.set(isOn);
        settings.appLockTimeout.set(timeout);
        service = std::make_unique<AppLockService>(
            settings,
            [this](std::string password) -> Task<SystemAuthentication::Outcome> {
                passwordsChecked.push_back(password);
                co_return answer;
            },
            [this] { return now; });
    }

    void unlock() { ASSERT_TRUE(wait(service->authenticate("right"))); }
    void away(Duration length) {
        service->noteBackground(background);
        now += length;
        service->lockIfDue();
    }
};

// Each step: leave to a phase for a while and come back, or use the window for a while.
struct Step {
    WindowPhase phase;
    Duration length;
};

struct Case {
    std::string name;
    AppLockTimeout timeout;
    bool unlockFirst;
    std::vector<Step> steps;
    bool locked;
};

TEST(AppLockService, LocksOnReturnAsTheDelayAndTheFirstDepartureSay) {
    const std::vector<Case> cases = {
        {"short absence under five minutes", AppLockTimeout::fiveMinutes, true, {{background, 10s}}, false},
        // The moment of the first departure stays until an unlock.
        {"timed from the first departure",
         AppLockTimeout::fiveMinutes,
         true,
         {{background, 10s}, {active, 360s}, {background, 1s}},
         true},
        {"exactly the delay", AppLockTimeout::oneMinute, true, {{background, 60s}}, true},
        {"just under the delay", AppLockTimeout::oneMinute, true, {{background, 59s}}, false},
        {"fifteen minutes not yet", AppLockTimeout::fifteenMinutes, true, {{background, 899s}}, false},
        {"immediately", AppLockTimeout::immediately, true, {{background, 0s}}, true},
        {"losing the focus after an unlock", AppLockTimeout::immediately, true, {{inactive, 3600s}}, false},
        {"losing the focus, never unlocked", AppLockTimeout::fifteenMinutes, false, {{inactive, 1s}}, true},
        {"never unlocked, short absence", AppLockTimeout::fifteenMinutes, false, {{background, 1s}}, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Lock lock(true, each.timeout);
        EXPECT_TRUE(lock.service->isLocked()) << "a window starts locked while the lock is on";
        if (each.unlockFirst)
            lock.unlock();
        for (const auto& step : each.steps) {
            if (step.phase == active) {
                lock.now += step.length;
                continue;
            }
            lock.service->noteBackground(step.phase);
            lock.now += step.length;
            lock.service->lockIfDue();
        }
        EXPECT_EQ(lock.service->isLocked(), each.locked);
    }
}

TEST(AppLockService, ImmediatelyLocksAsTheWindowLeavesAndStaysLockedOnReturn) {
    Lock lock(true);
    lock.unlock();
    lock.service->noteBackground(background);
    EXPECT_TRUE(lock.service->isLocked());
    lock.service->lockIfDue();
    EXPECT_TRUE(lock.service->isLocked());
}

TEST(AppLockService, WithTheLockOffNothingLocksButTheFirstDepartureIsStillRemembered) {
    Lock lock(false, AppLockTimeout::oneMinute);
    EXPECT_FALSE(lock.service->isLocked());
    lock.away(10s);
    EXPECT_FALSE(lock.service->isLocked());
    // Turned on later, in a window that was unlocked once: the delay counts from that first departure.
    lock.settings.appLockEnabled.set(true);
    lock.unlock();
    lock.away(61s);
    EXPECT_TRUE(lock.service->isLocked());
    // Turning the lock off clears the flag at the next return.
    lock.settings.appLockEnabled.set(false);
    lock.service->lockIfDue();
    EXPECT_FALSE(lock.service->isLocked());
}

TEST(AppLockService, AWrongPasswordOrNoWayToCheckKeepsTheWindowLockedWithTheSentence) {
    const std::vector<std::tuple<SystemAuthentication::Outcome, std::string>> refusals = {
        {{.message = "Account locked for 10 minutes"}, "Account locked for 10 minutes"},
        {{.isWrongPassword = true}, "That password is wrong. Try again."},
        {{.isUnavailable = true, .message = "ignored"}, "Device authentication is unavailable."},
        {{}, "Authentication failed."},
    };
    for (const auto& [answer, sentence] : refusals) {
        SCOPED_TRACE(sentence);
        Lock lock(true, AppLockTimeout::fiveMinutes);
        lock.answer = answer;
        try {
            wait(lock.service->authenticate("wrong"));
            ADD_FAILURE() << "unlocked";
        } catch (const HarnwickError& error) {
            EXPECT_EQ(error.what(), sentence);
        }
        EXPECT_TRUE(lock.service->isLocked());
        EXPECT_FALSE(lock.service->isAuthenticating());
        EXPECT_FALSE(lock.service->hasUnlockedOnce());
        // A failed check is no unlock: any return still locks.
        lock.service->noteBackground(inactive);
        lock.service->lockIfDue();
        EXPECT_TRUE(lock.service->isLocked());
    }
}

TEST(AppLockService, TurnsOnOnlyAfterASuccessfulCheckWhichCountsAsAnUnlock) {
    Lock lock(false);
    lock.answer = {.isUnavailable = true};
    EXPECT_THROW(wait(lock.service->enable("secret")), HarnwickError);
    EXPECT_FALSE(*lock.settings.appLockEnabled);
    lock.service->lockIfDue();
    EXPECT_FALSE(lock.service->isLocked());

    lock.answer = {.succeeded = true};
    wait(lock.service->enable("secret"));
    EXPECT_TRUE(*lock.settings.appLockEnabled);
    EXPECT_EQ(lock.passwordsChecked, (std::vector<std::string>{"secret", "secret"}));
    // This window was just unlocked, so losing the focus does not lock it; leaving does.
    lock.service->noteBackground(inactive);
    lock.service->lockIfDue();
    EXPECT_FALSE(lock.service->isLocked());
    lock.service->noteBackground(background);
    EXPECT_TRUE(lock.service->isLocked());
}

Task<> pressUnlock(AppLockService& service, int& unlocks) {
    unlocks += co_await service.authenticate("right") ? 1 : 0;
}

TEST(AppLockService, PhasesWhileACheckRunsNeitherStampNorLock) {
    Lock lock(true, AppLockTimeout::oneMinute);
    std::optional<Continuation<SystemAuthentication::Outcome>> pending;
    AppLockService service(
        lock.settings,
        [&](std::string) {
            return suspend<SystemAuthentication::Outcome>(
                [&](const Continuation<SystemAuthentication::Outcome>& answer) { pending = answer; });
        },
        [&] { return lock.now; });
    TaskScope scope;
    int unlocks = 0;
    for (int press = 0; press < 2; ++press)
        scope.spawn(pressUnlock(service, unlocks));
    runUntil([&] { return pending.has_value(); });
    EXPECT_TRUE(service.isAuthenticating());
    service.noteBackground(background);
    lock.now += 3600s;
    service.lockIfDue();
    EXPECT_TRUE(service.isLocked()) << "still locked from the start, and not unlocked by a phase";
    std::exchange(pending, std::nullopt)->resume({.succeeded = true});
    // The second press waited for the first, then asked on its own.
    runUntil([&] { return pending.has_value(); });
    std::exchange(pending, std::nullopt)->resume({.succeeded = true});
    runUntil([&] { return unlocks == 2; });
    EXPECT_FALSE(service.isLocked());
    // No moment was stamped during the checks: a short absence now does not lock.
    service.noteBackground(background);
    lock.now += 30s;
    service.lockIfDue();
    EXPECT_FALSE(service.isLocked());
}

TEST(AppLockService, DescribesTheLoginPasswordAsTheCredential) {
    EXPECT_EQ(AppLockService::authenticationDescription(), "Unlocking asks for your login password.");
    EXPECT_EQ(AppLockService::biometryTitle(), "login password");
    EXPECT_TRUE(AppLockService::countsAsLeaving(background));
    EXPECT_FALSE(AppLockService::countsAsLeaving(inactive));
}

} // namespace
} // namespace Harnwick
