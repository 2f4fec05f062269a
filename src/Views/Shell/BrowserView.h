#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/Window.h"
#include "Views/Shell/BrowserCommands.h"
#include "Views/Shell/BrowserLayout.h"

namespace Harnwick {

/// Parts of the window that other screens provide.
struct BrowserParts {
    /// The assistant, beside the page while `showAssistant` holds and the page has room for it.
    UI::ViewBuilder assistantPanel;
    /// The same, covering the page where it is too narrow for the assistant to stand beside it.
    UI::ViewBuilder assistantSheet;
    /// Whether the window fills the inner display of an open folding device, where it is laid out as two pages.
    std::function<bool()> isInnerDisplay = [] { return DuoDisplay::isInnerDisplay(std::nullopt, std::nullopt); };
};

/// What fills a window once it has an environment: the tabs beside the selected one's page under a header bar
/// with its address and the window's menu, and the window's alerts.
UI::View BrowserView(AppEnvironment& env, UI::Window& window, WindowCommands commands, BrowserParts parts = {});

} // namespace Harnwick
