#pragma once

#include "Environment/LaunchGate.h"
#include "Platform/UI/Window.h"

namespace Harnwick {

/// What a window asks of the application.
struct WindowActions {
    UI::Action newWindow;
    UI::Action quit;
    /// Destroys the window.
    UI::Action close;
    /// The window has come into the user's sight or left it.
    UI::Action phaseChanged;
};

/// One window with its launch gate, and so with its environment.
class BrowserWindow : Pinned {
public:
    /// Shows the window, with the addresses that it was handed, each in a tab.
    BrowserWindow(ProcessStore& process, const WindowActions& actions, std::vector<HandedAddress> addresses);

    /// Brings the window to the front, with the addresses that it is handed, each in a tab.
    void present(std::vector<HandedAddress> addresses);
    UI::ScenePhase phase() const { return *window_.phase(); }
    bool isActive() const { return phase() == UI::ScenePhase::active; }
    /// Null while the window has none, as when the local store did not open.
    AppEnvironment* environment() const { return gate_.environment(); }
    /// Saves what the next start brings back.
    void saveSession();

private:
    LaunchGate gate_;
    // After the gate, so that the views go before the environment that they read.
    UI::Window window_;
    Subscription phase_;
};

} // namespace Harnwick
