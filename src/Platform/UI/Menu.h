#pragma once

#include "Platform/Graphics/Symbol.h"
#include "Platform/UI/View.h"

namespace Harnwick::UI {

struct MenuItem {
    std::string title;
    Action action;
    /// Only shown, such as "<Control>t".
    std::string shortcut;
    bool isEnabled = true;
    /// With a value, the item has room for a check mark.
    std::optional<bool> isChecked;

    enum class Kind { command, section, submenu, note } kind = Kind::command;
    std::vector<MenuItem> items;
};

using Menu = std::vector<MenuItem>;
/// Called each time the menu opens.
using MenuBuilder = std::function<Menu()>;

/// Items between separators.
MenuItem MenuSection(Menu items, std::string title = {});
/// Disabled when it has no items.
MenuItem Submenu(std::string title, Menu items);
/// A few lines of small text that say what the items do; not a command.
MenuItem MenuNote(std::string text);

/// A flat icon button, with `name` as its tooltip.
View MenuButton(LiveText name, Live<Symbol>, MenuBuilder);
/// With a title and an arrow.
View MenuButton(LiveText title, MenuBuilder);
/// The window's main menu, which F10 opens.
View PrimaryMenuButton(LiveText name, Symbol, MenuBuilder);
/// A button around `label` that opens `content` in a popover under it; Escape or a click elsewhere closes it.
View PopoverButton(LiveText name, View label, View content);

} // namespace Harnwick::UI
