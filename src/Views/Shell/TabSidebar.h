#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The visible tabs whose title, address or host holds the query, ignoring case and accents; all for a blank one.
std::vector<TabManager::Tab> matchingTabs(const std::vector<TabManager::Tab>& tabs, std::string_view query);

/// The window's tabs, with a search field; `chosen` runs after a tab has been selected from it.
UI::View TabSidebar(AppEnvironment& env, UI::Action chosen = {});

} // namespace Harnwick
