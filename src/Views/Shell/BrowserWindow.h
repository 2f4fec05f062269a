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
};

/// One window with its launch gate, and so with its environment.
class BrowserWindow : Pinned {
public:
    /// Shows the window, with `url` if there is one.
    BrowserWindow(ProcessStore& process, const WindowActions& actions, std::optional<URL> url);

    /// Brings the window to the front, with `url` if there is one.
    void present(std::optional<URL> url);
    bool isActive() const { return *window_.phase() == UI::ScenePhase::active; }

private:
    LaunchGate gate_;
    // After the gate, so that the views go before the environment that they read.
    UI::Window window_;
};

} // namespace Harnwick
