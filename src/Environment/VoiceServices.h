#pragma once

#include "Core/Settings/SettingsStore.h"
#include "Features/Voice/LiveListenService.h"
#include "Features/Voice/VoiceInterface.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/Subscription.h"
#include "Platform/Storage/File.h"

namespace Harnwick {

/// One window's spoken input and reading aloud. Only one capture runs at a time in the whole process.
struct VoiceServices : Pinned {
    /// Captures use the speech model that the settings choose, from the next capture on.
    explicit VoiceServices(const SettingsStore& settings);

    /// The speech model files that a capture tries, in turn: the user's own first, then those installed with the
    /// program, each time the chosen kind before the other.
    static std::vector<Path> speechModels(SpeechModelChoice);

    LiveListenService liveVoice;
    VoiceInterface voice;
    /// Work that a command of the voice screen starts, which goes on when the screen closes.
    TaskScope tasks;

private:
    Subscription chosenModel_;
};

} // namespace Harnwick
