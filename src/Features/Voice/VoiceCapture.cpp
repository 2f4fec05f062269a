#include "Features/Voice/VoiceCapture.h"

#include "Core/Utilities/AppLog.h"

namespace Harnwick {

namespace {

const char* sentence(VoiceInputError::Kind kind) {
    using enum VoiceInputError::Kind;
    switch (kind) {
    case busy: return "Voice input is already in use. Stop the current session before trying again.";
    case speechDenied:
        return "Speech recognition is off. Enable Speech Recognition for Veltrose in Settings, or type your search.";
    case microphoneDenied:
        return "Microphone access is off. Enable Microphone for Veltrose in Settings, or type your search.";
    case unavailable: return "Speech recognition is temporarily unavailable. Try again or type your search.";
    case onDeviceUnavailable:
        return "On-device speech is unavailable for this language. Type your search instead. Audio has not been sent "
               "to a server.";
    case noInput: return "No usable microphone is available. Check your audio connection or type your search.";
    case noSpeech: return "No speech was heard. Try again or type your search.";
    case interrupted: return "Voice input was interrupted. Try again when your microphone is available.";
    }
    return "";
}

constexpr Logger voiceLogger(AppLog::subsystem, "voice");

} // namespace

VoiceInputError::VoiceInputError(Kind kind) : std::runtime_error(sentence(kind)), kind_(kind) {}

void voiceLog(std::string_view message) {
    voiceLogger.info(message);
}

} // namespace Harnwick
