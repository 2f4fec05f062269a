#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// How the selected page's address was reached, in words: "HTTPS", "HTTP — not encrypted", "Local file".
std::string connectionLabel(const std::optional<URL>& url);

/// What protection did on the selected page, the shields of its site, and the totals since installation.
UI::View TrackerShieldView(AppEnvironment& env);

} // namespace Harnwick
