#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// What the tab grid does when a card is used.
struct TabCardActions {
    UI::Action open;
    UI::Action close;
    UI::Action pin;
    UI::Action duplicate;
    UI::Action toggleCompare;
};

/// One tab of the tab grid: its page's picture with a close button, its icon, title and host, whether it is marked
/// for a summary or a comparison, and a note when another tab has the same title. It decides nothing itself.
UI::View TabPreviewCard(const TabManager::Tab& tab, Live<bool> isSelected, Live<bool> compareSelected,
                        Live<bool> isDuplicate, TabCardActions);

} // namespace Harnwick
