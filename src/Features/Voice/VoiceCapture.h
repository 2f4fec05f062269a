#pragma once

#include "Platform/Async/Task.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace Harnwick {

/// One report of a capture: what the recogniser has heard so far, its last word, or why it stopped.
struct VoiceRecognitionEvent {
    std::optional<std::string> text;
    /// The recogniser will send nothing more.
    bool isFinal = false;
    std::optional<std::string> failure;
    std::optional<std::string> failureDomain;
    std::optional<int> failureCode;

    static constexpr auto noSpeechDomain = "kAFAssistantErrorDomain";
    static constexpr int noSpeechCode = 1110;

    /// The recogniser's own report that it heard no speech.
    bool isNoSpeech() const { return failureDomain == noSpeechDomain && failureCode == noSpeechCode; }
};

/// What records and recognises one utterance. It decides nothing about when a capture ends.
class VoiceCapture {
public:
    using Receive = std::function<void(VoiceRecognitionEvent)>;

    virtual ~VoiceCapture() = default;
    /// Makes sure that recording can work; throws a `VoiceInputError` when not.
    virtual Task<> authorize() = 0;
    /// Starts recording and completes once it records; from then on `receive` gets events, on any thread. Throws
    /// when recording can't start.
    virtual Task<> start(Receive receive) = 0;
    /// Ends the audio; recognition goes on to its final result.
    virtual void endAudio() = 0;
    /// Tears everything down. Harmless when repeated or when nothing was started.
    virtual void stop() = 0;
};

/// Why a spoken input failed, with what the user can do instead.
class VoiceInputError : public std::runtime_error {
public:
    enum class Kind {
        busy,
        speechDenied,
        microphoneDenied,
        unavailable,
        onDeviceUnavailable,
        noInput,
        noSpeech,
        interrupted
    };

    explicit VoiceInputError(Kind);

    Kind kind() const { return kind_; }
    bool operator==(const VoiceInputError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

/// The end of a capture that was cancelled, or finished before anything was heard. It is no failure to show.
class ListeningCancelled : public std::runtime_error {
public:
    ListeningCancelled() : std::runtime_error("Listening stopped.") {}
};

/// The voice log. Its lines carry counts, flags and codes, never a word that was heard.
void voiceLog(std::string_view message);

} // namespace Harnwick
