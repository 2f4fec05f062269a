#pragma once

#include "Features/Voice/VoiceCapture.h"
#include "Platform/Base/Date.h"
#include "Platform/Base/Handle.h"
#include "Platform/Observation/Observable.h"

#include <memory>

namespace Harnwick {

struct ListenTiming {
    /// After this the audio is ended, and the recogniser gives its final result.
    Duration captureDuration = 8s;
    /// After this the capture ends with what it has heard.
    Duration timeout = 10s;
    /// Silence after the last words that ends the capture.
    Duration silenceInterval = 1500ms;
    /// How long the recogniser may take, once the audio has ended, to decode what it has not decoded yet. Past this
    /// the capture ends with what it has heard.
    Duration finalResultLimit = 30s;
};

/// Turns one spoken utterance into text on this computer. One capture runs at a time in the whole process, across
/// windows. Main thread only.
class LiveListenService : Pinned {
public:
    using CaptureFactory = std::function<std::unique_ptr<VoiceCapture>()>;

    using Timing = ListenTiming;

    /// Without a factory it records from the computer's audio input.
    explicit LiveListenService(CaptureFactory = {}, Timing = {});
    ~LiveListenService();

    /// Runs one capture to its end and returns what was heard, trimmed and never empty. Throws a `VoiceInputError`,
    /// the capture's own error, or `ListeningCancelled` when the capture was cancelled or finished before anything
    /// was heard. Cancelling the awaiting task cancels the capture.
    Task<std::string> listen();
    /// Ends the audio now, keeping what was heard: the words said before are still decoded. A second call while that
    /// runs ends the capture at once with what has been heard so far.
    void finishListening();
    /// Ends the running capture now; `listen()` throws `ListeningCancelled`.
    void cancel();

    /// Observed.
    bool isListening() const { return *listening_; }
    /// What has been heard so far in the running capture; empty when none runs.
    Observable<std::string> partialTranscript;

    /// Whether a capture runs anywhere in the process.
    static bool isAnyCaptureRunning();

    class Session;

private:
    CaptureFactory makeCapture_;
    bool usesHardware_;
    Timing timing_;
    std::shared_ptr<Session> session_;
    Observable<bool> listening_{false};
};

} // namespace Harnwick
