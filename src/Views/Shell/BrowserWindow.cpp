#include "Views/Shell/BrowserWindow.h"

#include "Platform/UI/UI.h"
#include "Views/AppInformation/AppInformationViews.h"
#include "Views/AppLock/AppLockViews.h"
#include "Views/Assistant/AssistantPanel.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Shell/BrowserView.h"
#include "Views/Shell/LaunchGateView.h"

namespace Harnwick {

using namespace UI;

BrowserWindow::BrowserWindow(ProcessStore& process, const WindowActions& actions, std::vector<HandedAddress> addresses)
    : gate_(process), window_({1200, 800}, {360, 320}, actions.close) {
    const WindowCommands commands{
        .newWindow = actions.newWindow, .closeWindow = [this] { window_.requestClose(); }, .quit = actions.quit};
    // The browser names the window after its page; until then, as over the first-run guide, it has the program's name.
    window_.setTitle("Harnwick");
    // Until the window has an environment, and also when it gets none.
    window_.view().shortcut("<Control>n", commands.newWindow);
    window_.view().shortcut("<Control><Shift>w", commands.closeWindow);
    window_.view().shortcut("<Control>q", commands.quit);
    phase_ = onChange([this] { return *window_.phase(); },
                      [phaseChanged = actions.phaseChanged](ScenePhase) {
                          if (phaseChanged)
                              phaseChanged();
                      });

    gate_.open(std::move(addresses));
    gate_.boot();
    window_.setContent(LaunchGateView(gate_, [this, commands](AppEnvironment& env) {
        return WithOnboarding(env,
                              [this, &env, commands] {
                                  return BrowserView(env, window_, commands,
                                                     {.assistantPanel = [&env] { return AssistantPanel(env); },
                                                      .assistantSheet = [&env] { return AssistantSheet(env); }});
                              })
            .sheet(env.showSettings, [&env] { return SettingsView(env); }, {760, 720})
            .sheet(env.assistantFullscreen, [&env] { return AssistantSheet(env); }, {860, 760})
            .sheet(env.showWhatsNew, [&env] { return WhatsNewView(env); }, {640, 620})
            .keep(followAppLock(env, window_));
    }));
    window_.present();
}

void BrowserWindow::present(std::vector<HandedAddress> addresses) {
    gate_.open(std::move(addresses));
    window_.present();
}

void BrowserWindow::saveSession() {
    if (auto* env = environment())
        env->tabs.persist();
}

} // namespace Harnwick
