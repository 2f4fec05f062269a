#pragma once

#include "Features/Voice/VoiceCommand.h"
#include "Platform/Base/Handle.h"

#include <memory>
#include <string>

namespace Harnwick {

class SpeechSynthesizer;

/// Spoken commands and reading aloud. It records nothing itself: speech comes from `LiveListenService`.
class VoiceInterface : Pinned {
public:
    VoiceInterface();
    ~VoiceInterface();

    /// The command for a transcript, by the first key phrase found anywhere in it, ignoring letter case.
    static VoiceCommand interpret(std::string_view transcript);
    /// Reads the text aloud on this computer, in the desktop's voice for the user's language, behind anything still
    /// being read. Only its first 2,000 characters are read. Reports no failure.
    void speak(std::string_view text);
    /// Always throws: speech is heard through the voice screen's listening.
    std::string transcribe();

    static constexpr std::size_t maximumSpokenCharacters = 2000;
    /// What `speak` reads of a text.
    static std::string_view spokenPart(std::string_view text);

private:
    std::unique_ptr<SpeechSynthesizer> synthesizer_;
};

} // namespace Harnwick
