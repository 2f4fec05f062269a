#include "Views/Shell/BrowserWindow.h"

#include "Platform/UI/UI.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Shell/BrowserView.h"
#include "Views/Shell/LaunchGateView.h"

namespace Harnwick {

using namespace UI;

BrowserWindow::BrowserWindow(ProcessStore& process, const WindowActions& actions, std::optional<URL> url)
    : gate_(process), window_({1200, 800}, {360, 320}, actions.close) {
    const Menu commands{
        {.title = "New Window", .action = actions.newWindow, .shortcut = "<Control>n"},
        {.title = "Close Window", .action = [this] { window_.requestClose(); }, .shortcut = "<Control><Shift>w"},
        {.title = "Quit", .action = actions.quit, .shortcut = "<Control>q"},
    };
    for (const auto& command : commands)
        window_.view().shortcut(command.shortcut, command.action);

    if (url)
        gate_.open(std::move(*url));
    gate_.boot();
    window_.setContent(LaunchGateView(gate_, [this, commands](AppEnvironment& env) {
        auto menu = commands;
        menu.insert(menu.begin() + 1, {.title = "Settings",
                                       .action = [&env] { env.perform(AppCommand::settings); },
                                       .shortcut = "<Control>comma"});
        return WithOnboarding(env, [this, &env, menu] { return BrowserView(env, window_, menu); })
            .sheet(env.showSettings, [&env] { return SettingsView(env); }, {760, 720})
            .shortcut("<Control>comma", [&env] { env.perform(AppCommand::settings); })
            .keep(observe(
                [this, &env] { return *env.settings.hideAppSwitcherContent && *window_.phase() != ScenePhase::active; },
                [this](bool covers) { window_.setCovered(covers); }));
    }));
    window_.present();
}

void BrowserWindow::present(std::optional<URL> url) {
    if (url)
        gate_.open(std::move(*url));
    window_.present();
}

} // namespace Harnwick
