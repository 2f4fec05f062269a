#pragma once

#include "Features/Voice/LiveListenService.h"
#include "Features/Voice/VoiceInterface.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

/// One window's spoken input and reading aloud. Only one capture runs at a time in the whole process.
struct VoiceServices : Pinned {
    VoiceServices();

    LiveListenService liveVoice;
    VoiceInterface voice;
    /// Work that a command of the voice screen starts, which goes on when the screen closes.
    TaskScope tasks;
};

} // namespace Harnwick
