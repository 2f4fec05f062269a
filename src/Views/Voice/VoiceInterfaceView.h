#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Gives the browser a spoken or typed command, and reads the assistant's last answer aloud.
UI::View VoiceInterfaceView(AppEnvironment&);

} // namespace Harnwick
