#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

// The screens that find by meaning, on the device.

/// Indexes the user's library and searches it.
UI::View LibraryIndexView(AppEnvironment&);
/// Searches the indexed pages, with a time filter, and reopens a result.
UI::View SemanticSearchView(AppEnvironment&);
/// While the stored passages are embedded again for a new model, how many are done; hidden otherwise.
UI::View ModelChangeProgress();
/// Finds where the selected tab's page talks about a topic, and shows the passage in the page.
UI::View SemanticPageSearchView(AppEnvironment&);

} // namespace Harnwick
