#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/Menu.h"

namespace Harnwick {

/// What a window's menu offers beyond its own environment's commands.
struct WindowCommands {
    UI::Action newWindow;
    UI::Action closeWindow;
    UI::Action quit;
};

/// A command as the menus and the keyboard know it.
struct CommandKeys {
    AppCommand command;
    std::string title;
    /// GTK's form, such as "<Control>t"; alternatives are separated by "|", and the first is the one shown.
    std::string keys;
};

/// The commands of the window that have a shortcut, whose features exist.
const std::vector<CommandKeys>& commandShortcuts();

/// What the menu's longer actions leave for the window, which outlives an open menu.
struct MenuState {
    /// What clearing a site's cookies did, while the window tells it.
    Observable<std::optional<std::string>> cookieResult;
    TaskScope tasks;
};

/// The window's main menu, built for each opening so that its titles follow the selected tab.
UI::Menu BrowserMenu(AppEnvironment&, const WindowCommands&, MenuState&);

/// Binds every shortcut of the window's menu to `view`, where it acts on this window alone.
UI::View withCommandShortcuts(const UI::View& view, AppEnvironment&, const WindowCommands&);

} // namespace Harnwick
