#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// A chip that says where the next answer will be made, and opens to say why and what leaves the device. The compact
/// one, for the address row, shows only the symbol and opens its details in a popover.
UI::View PrivacyIndicatorView(AppEnvironment&, bool compact = false);

} // namespace Harnwick
