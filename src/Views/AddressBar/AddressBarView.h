#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The window's address field: the page's security, the text that the user edits, the page's shield, and a stop
/// button while the page loads. It edits `addressText`, and tells `addressBarFocused` whether the user is typing.
UI::View AddressBarView(AppEnvironment& env);

/// What the typed text could be, to lie over the page under the address field while the user types.
UI::View AddressSuggestionList(AppEnvironment& env);

/// A row of local suggestions, shared with the start page.
UI::View SuggestionRow(const AddressSuggestion& suggestion, UI::Action choose);

} // namespace Harnwick
