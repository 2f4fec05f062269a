#pragma once

#include "Features/Search/DomainPreferenceStore.h"
#include "Features/Search/VeltroseSearchResult.h"
#include "Platform/Graphics/Symbol.h"
#include "Platform/UI/View.h"

namespace Harnwick {

Symbol symbolOf(DomainPreference);

/// Only the title opens the result. While `isHighlighted` holds, the row is the selected one and its title has the
/// keyboard focus, so that a screen reader says which result Return would open; a focus that comes to the title by
/// other means, as by Tab or a click, sets it.
UI::View VeltroseSearchResultRow(const VeltroseSearchResult&, std::optional<DomainPreference>,
                                 Binding<bool> isHighlighted, UI::Action open);

} // namespace Harnwick
