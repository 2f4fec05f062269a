#pragma once

#include "Features/Search/DomainPreferenceStore.h"
#include "Features/Search/VeltroseSearchResult.h"
#include "Platform/Graphics/Symbol.h"
#include "Platform/UI/View.h"

namespace Harnwick {

Symbol symbolOf(DomainPreference);

/// Only the title opens the result.
UI::View VeltroseSearchResultRow(const VeltroseSearchResult&, std::optional<DomainPreference>, UI::Action open);

} // namespace Harnwick
