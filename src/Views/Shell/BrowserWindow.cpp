#include "Views/Shell/BrowserWindow.h"

#include "Platform/UI/UI.h"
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
    window_.setContent(
        LaunchGateView(gate_, [this, commands](AppEnvironment& env) { return BrowserView(env, window_, commands); }));
    window_.present();
}

void BrowserWindow::present(std::optional<URL> url) {
    if (url)
        gate_.open(std::move(*url));
    window_.present();
}

} // namespace Harnwick
