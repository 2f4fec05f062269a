#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The assistant's chat, with its page actions, sources and composer, and no header of its own.
UI::View AssistantChatView(AppEnvironment&);

/// The chat under a small header bar, for the column that the window keeps beside the page.
UI::View AssistantPanel(AppEnvironment&);

/// The chat as the content of a sheet.
UI::View AssistantSheet(AppEnvironment&);

} // namespace Harnwick
