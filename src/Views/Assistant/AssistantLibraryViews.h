#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Prompts in the user's own words: adds, lists and deletes them, and puts one into the assistant's composer.
UI::View SavedPromptsView(AppEnvironment&);

/// The saved chats that are not private: searched, pinned, deleted, and opened in the assistant.
UI::View ChatLibraryView(AppEnvironment&);

} // namespace Harnwick
