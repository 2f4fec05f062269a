#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AppLock/AppLockViews.h"

namespace Harnwick {

using namespace UI;

namespace {

WindowPhase phaseOf(ScenePhase phase) {
    switch (phase) {
    case ScenePhase::active: return WindowPhase::active;
    case ScenePhase::inactive: return WindowPhase::inactive;
    case ScenePhase::background: return WindowPhase::background;
    }
    return WindowPhase::inactive;
}

Task<> unlock(AppEnvironment& env, std::string password, Binding<std::string> message, Binding<bool> isChecking) {
    isChecking.set(true);
    try {
        co_await env.backupAndSync.lock.authenticate(std::move(password));
        message.set("");
    } catch (const std::exception& error) {
        message.set(error.what());
    }
    isChecking.set(false);
    env.isAppLocked.set(env.backupAndSync.lock.isLocked());
}

} // namespace

View AppLockGateView(AppEnvironment& env) {
    const auto password = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto isChecking = makeState<bool>();
    const auto submit = [&env, password, message, isChecking] {
        if (isChecking.get())
            return;
        auto typed = password.get();
        password.set("");
        // The window's own tasks, so that a check still running ends with the window and not with this view.
        env.backupAndSync.tasks.spawn(unlock(env, std::move(typed), message, isChecking));
    };
    const auto field = TextField("Password", password, {.name = "Password", .onSubmit = submit, .isSecret = true})
                           .enabled([isChecking] { return !isChecking.get(); })
                           .autofocus();
    const auto content =
        VStack(16,
               {
                   Icon(Symbol("lock.fill"), 64).style("dim-label"),
                   Heading("Veltrose is locked", {.isCentered = true}).style("title-2"),
                   Label("Unlock with your " + std::string(AppLockService::credentialTitle) + ".", {.isCentered = true})
                       .style("dim-label"),
                   field,
                   Button("Unlock", submit)
                       .style("pill suggested-action")
                       .enabled([isChecking] { return !isChecking.get(); })
                       .align(Align::center),
                   Footnote(message, {.isCentered = true, .isSelectable = true}).style("error"),
               })
            .margin(24)
            .maximumWidth(360)
            .centered()
            .expand();
    return VStack(0, {HeaderBar({}).style("flat"), content}).style("background").spokenAs("App locked");
}

Subscription followAppLock(AppEnvironment& env, Window& window) {
    auto& lock = env.backupAndSync.lock;
    auto gate = observe([&env] { return env.isLockGateShown(); },
                        [&env, &window](bool isShown) { window.setGate(isShown ? AppLockGateView(env) : View()); });
    auto phase = onChange([&window] { return *window.phase(); },
                          [&env, &lock](ScenePhase phase) {
                              if (phase == ScenePhase::active)
                                  lock.lockIfDue();
                              else
                                  lock.noteBackground(phaseOf(phase));
                              env.isAppLocked.set(lock.isLocked());
                          });
    return Subscription(std::make_shared<std::pair<Subscription, Subscription>>(std::move(gate), std::move(phase)));
}

} // namespace Harnwick
