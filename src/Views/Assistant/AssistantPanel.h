#pragma once

#include "Platform/UI/Menu.h"
#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The assistant's chat, with its page actions, sources and composer, and no header of its own.
UI::View AssistantChatView(AppEnvironment&);

/// The chat as a column beside the page, under a small header bar. It shows itself while `showAssistant` is true.
UI::View AssistantPanel(AppEnvironment&);

/// The chat as the content of a sheet.
UI::View AssistantSheet(AppEnvironment&);

/// The items of the window's main menu that lead to the assistant and its models.
UI::Menu assistantMenuItems(AppEnvironment&);

} // namespace Harnwick
