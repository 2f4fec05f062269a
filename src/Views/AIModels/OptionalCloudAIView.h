#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The cloud vendor that the user may opt in to: its address, model and key, the policy, this session's grant and
/// a test prompt.
UI::View OptionalCloudAIView(AppEnvironment&);

} // namespace Harnwick
