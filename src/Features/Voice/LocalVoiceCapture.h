#pragma once

#include "Features/Voice/VoiceCapture.h"
#include "Platform/Base/Date.h"
#include "Platform/Storage/File.h"

#include <memory>
#include <vector>

namespace Harnwick {

struct LocalCaptureOptions {
    /// The model files to try, in turn.
    std::vector<Path> models;
    /// The user's language when empty.
    std::string language;
    int threads = 4;
    Duration decodeInterval = 750ms;
};

/// Records the desktop's default audio input and recognises it with a speech model on this computer. Nothing is
/// recorded before a model for the user's language is in memory, and no audio leaves the process.
///
/// The model gives no partial results, so the growing recording is decoded again at every interval on a thread of
/// its own, and a text goes out only when it changed. The input is opened and closed on a thread of its own too:
/// that waits for the sound server, and the first opening in a process loads the sound libraries.
class LocalVoiceCapture : public VoiceCapture {
public:
    using Options = LocalCaptureOptions;

    /// Sets the model files that a capture made without options tries. Main thread, before the first capture.
    static void setDefaultModels(std::vector<Path>);
    /// Stops every capture of the process and waits a few seconds at most for their threads to end, so that none
    /// decodes on while the process ends and takes what it uses away. Main thread, once the windows have gone.
    static void stopAll();

    LocalVoiceCapture();
    explicit LocalVoiceCapture(Options);
    ~LocalVoiceCapture() override;

    Task<> authorize() override;
    Task<> start(Receive) override;
    void endAudio() override;
    void stop() override;

    struct State;

private:
    Options options_;
    std::shared_ptr<State> state_;
};

namespace VoiceTranscript {

/// What the model wrote, without its marks for sounds that are no speech ("[BLANK_AUDIO]", "(music)"), the space
/// it puts first, a sentence or a run of three words or more that it repeats, and one full stop at the end, which a
/// search or a command has no use for.
std::string cleaned(std::string_view text);
/// Noise that passes the energy gate makes the model write a word or two ("you", "Thank you"), which it then doubts
/// itself. A real utterance of a few words it may doubt too, and is kept.
bool isLikelyNoise(std::string_view text, float noSpeechProbability);
/// Whether the loudest 20 ms of these 16 kHz samples are loud enough to hold speech at all. The model finds words
/// in pure silence.
bool mayHoldSpeech(std::span<const float> samples);

} // namespace VoiceTranscript

} // namespace Harnwick
