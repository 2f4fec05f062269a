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
    /// The file that a capture of this choice hears with, the first of `speechModels` that is there; none when no
    /// speech model is.
    static std::optional<Path> modelThatHears(SpeechModelChoice);
    /// Whether a model of the chosen kind is there, the user's own or one installed with the program.
    static bool isInstalled(SpeechModelChoice);
    /// Whether the model in this file is of the chosen kind.
    static bool isOfKind(const Path& file, SpeechModelChoice);
    /// The name of the model of a file, or of the one that a choice stands for: "whisper-small".
    static std::string nameOf(const Path& file);
    static std::string nameOf(SpeechModelChoice);

    LiveListenService liveVoice;
    VoiceInterface voice;
    /// Work that a command of the voice screen starts, which goes on when the screen closes.
    TaskScope tasks;

private:
    Subscription chosenModel_;
};

} // namespace Harnwick
