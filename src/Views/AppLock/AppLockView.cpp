#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AppLock/AppLockViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

/// Asks for the login password in a dialog of our own, then hands it to `proceed`.
void askForPassword(std::string title, std::string message, std::string actionTitle,
                    std::function<void(std::string)> proceed) {
    const auto password = makeState<std::string>();
    const auto submit = [password, proceed] {
        auto typed = password.get();
        password.set("");
        proceed(std::move(typed));
    };
    showAlert({.title = std::move(title),
               .message = std::move(message),
               .buttons = {{.title = "Cancel", .role = AlertButton::Role::cancel},
                           {.title = std::move(actionTitle), .action = submit, .role = AlertButton::Role::suggested}},
               .content = TextField("Password", password, {.name = "Password", .isSecret = true}).autofocus()});
}

/// The switch asks before it turns the lock on: only a password that the system accepts writes the setting.
Binding<bool> lockSwitch(AppEnvironment& env, Binding<std::string> message) {
    return {[&env] { return *env.settings.appLockEnabled; },
            [&env, message](bool isOn) {
                if (!isOn) {
                    env.settings.appLockEnabled.set(false);
                    return;
                }
                askForPassword("Turn On App Lock",
                               "Enter your " + std::string(AppLockService::credentialTitle) +
                                   " to lock this browser with it.",
                               "Turn On", [&env, message](std::string password) {
                                   auto& services = env.backupAndSync;
                                   services.tasks.spawn([](AppEnvironment& env, Binding<std::string> message,
                                                           std::string password) -> Task<> {
                                       try {
                                           co_await env.backupAndSync.lock.enable(std::move(password));
                                           env.isAppLocked.set(env.backupAndSync.lock.isLocked());
                                           message.set("");
                                       } catch (const std::exception& error) {
                                           message.set(error.what());
                                       }
                                   }(env, message, std::move(password)));
                               });
            }};
}

Children lockRows(AppEnvironment& env, const std::string& switchTitle, const Binding<std::string>& message) {
    auto& settings = env.settings;
    return {Toggle(switchTitle, lockSwitch(env, message)),
            When([&settings] { return *settings.appLockEnabled; },
                 [&settings] { return Picker("Lock after", choicesOf(settings.appLockTimeout)); }),
            Footnote(message).margin(6, 12).style("error")};
}

} // namespace

Children AppLockSettingRows(AppEnvironment& env, const std::string& switchTitle) {
    return lockRows(env, switchTitle, makeState<std::string>());
}

View AppLockView(AppEnvironment& env) {
    const auto message = makeState<std::string>();
    const auto testUnlock = [&env, message] {
        askForPassword("Test Unlock", "Enter your " + std::string(AppLockService::credentialTitle) + ".", "Unlock",
                       [&env, message](std::string password) {
                           env.backupAndSync.tasks.spawn(
                               [](AppEnvironment& env, Binding<std::string> message, std::string password) -> Task<> {
                                   try {
                                       const bool unlocked =
                                           co_await env.backupAndSync.lock.authenticate(std::move(password));
                                       env.isAppLocked.set(env.backupAndSync.lock.isLocked());
                                       message.set(unlocked ? "Unlocked" : "");
                                   } catch (const std::exception& error) {
                                       message.set(error.what());
                                   }
                               }(env, message, std::move(password)));
                       });
    };
    auto rows = lockRows(env, "Enable App Lock", message);
    rows.pop_back();
    return Form("App Lock", {Section("", {FeatureStatusBanner("p3.lock")}), Section("", std::move(rows)),
                             Footnote([&env] {
                                 return AppLockService::authenticationDescription() +
                                        (*env.settings.appLockEnabled ? " App Lock is on."
                                                                      : " App Lock is off until you turn it on.");
                             }).margin(0, 12),
                             Section("", {ButtonRow("Test unlock", testUnlock)}),
                             Label(message)
                                 .margin(0, 12)
                                 .styleIf("error", [message] { return message.get() != "Unlocked"; })
                                 .visible([message] { return !message.get().empty(); })});
}

} // namespace Harnwick
