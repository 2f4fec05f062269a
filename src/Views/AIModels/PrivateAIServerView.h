#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// A model server of the user's own on the local network: its address, its key, a test and its models.
UI::View PrivateAIServerView(AppEnvironment&);

} // namespace Harnwick
