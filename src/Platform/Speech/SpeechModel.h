#pragma once

#include "Platform/Base/Handle.h"
#include "Platform/Storage/File.h"

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

struct whisper_context;

namespace Harnwick {

/// A speech recognition model in memory. Load and use it off the main thread, from one thread at a time.
class SpeechModel : Pinned {
public:
    class LoadFailed : public std::runtime_error {
    public:
        LoadFailed() : std::runtime_error("The speech model could not be read") {}
    };

    /// Decodes on at most `threads`, and on no more than the processors that other programs leave free at the time:
    /// the model's threads wait for each other by spinning, and with more threads than free processors a decode takes
    /// many times as long. Throws `LoadFailed`.
    explicit SpeechModel(const Path& file, int threads = 4);
    ~SpeechModel();

    /// Whether the model knows this two- or three-letter language code.
    static bool knowsLanguage(const std::string& language);

    struct Transcript {
        std::string text;
        /// How sure the model is that there was no speech at all, from 0 to 1.
        float noSpeechProbability = 0;
    };
    /// Samples at 16 kHz, at most 10 seconds; too few give no text. Returns none when `stop` was set meanwhile.
    std::optional<Transcript> transcribe(std::span<const float> samples, const std::string& language,
                                         const std::atomic<bool>& stop);

    static constexpr int sampleRate = 16000;

private:
    whisper_context* context_;
    int threads_;
};

} // namespace Harnwick
