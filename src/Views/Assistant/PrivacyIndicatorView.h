#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// A chip that says where the next answer will be made, and opens to say why and what leaves the device.
UI::View PrivacyIndicatorView(AppEnvironment&);

} // namespace Harnwick
