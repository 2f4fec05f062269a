#include "Features/Voice/VoiceInterface.h"

#include "Core/Utilities/AppLaunch.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Voice/VoiceLanguage.h"
#include "Platform/SpeechOutput/SpeechSynthesizer.h"
#include "Platform/Text/Text.h"

#include <array>

namespace Harnwick {

VoiceInterface::VoiceInterface() : synthesizer_(std::make_unique<SpeechSynthesizer>()) {}

VoiceInterface::~VoiceInterface() = default;

VoiceCommand VoiceInterface::interpret(std::string_view transcript) {
    static constexpr std::array phrases{
        std::pair{"summarize", VoiceCommand::summarize}, std::pair{"compare", VoiceCommand::compare},
        std::pair{"private", VoiceCommand::privateTab},  std::pair{"new tab", VoiceCommand::newTab},
        std::pair{"open tab", VoiceCommand::newTab},     std::pair{"search", VoiceCommand::search},
        std::pair{"assistant", VoiceCommand::assistant}, std::pair{"ask", VoiceCommand::assistant},
    };
    const auto text = Text::lowercased(transcript);
    for (const auto& [phrase, command] : phrases) {
        if (text.find(phrase) != std::string::npos)
            return command;
    }
    return VoiceCommand::unknown;
}

std::string_view VoiceInterface::spokenPart(std::string_view text) {
    return Text::prefix(text, maximumSpokenCharacters);
}

void VoiceInterface::speak(std::string_view text) {
    if (AppLaunch::isRunningUnitTests())
        return;
    synthesizer_->speak(std::string(spokenPart(text)), VoiceLanguage::current());
}

std::string VoiceInterface::transcribe() {
    if (AppLaunch::isRunningUnitTests())
        throw HarnwickError::unsupportedCapability("live microphone capture during tests");
    throw HarnwickError::unsupportedCapability("start a listen session from the Voice screen (microphone required)");
}

} // namespace Harnwick
