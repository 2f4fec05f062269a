#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The visible tabs whose title, address or host holds the query, ignoring case and accents; all for a blank one.
std::vector<TabManager::Tab> matchingTabs(const std::vector<TabManager::Tab>& tabs, std::string_view query);

/// The window's tabs, with a search field; `chosen` runs after a tab has been selected from it.
UI::View TabSidebar(AppEnvironment& env, UI::Action chosen = {});

/// One tab of the tab grid: its page's picture, title, host and a close button.
struct TabCardActions {
    UI::Action open;
    UI::Action close;
    UI::Action pin;
    UI::Action duplicate;
    UI::Action toggleCompare;
};

UI::View TabPreviewCard(const TabManager::Tab& tab, Live<bool> isSelected, Live<bool> compareSelected,
                        Live<bool> isDuplicate, TabCardActions);

} // namespace Harnwick
