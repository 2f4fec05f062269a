#pragma once

#include "Platform/Base/Handle.h"

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

struct _GstElement;

namespace Harnwick {

/// Records the desktop's default audio input as 16 kHz mono samples in [-1, 1].
class AudioCapture : Pinned {
public:
    static constexpr int sampleRate = 16000;

    /// No input could be opened.
    class Unavailable : public std::runtime_error {
    public:
        Unavailable() : std::runtime_error("No audio input") {}
    };

    struct Handlers {
        /// On the recording thread, for each block of samples.
        std::function<void(std::span<const float>)> samples;
        /// On any thread, once, when the input fails or goes away while recording.
        std::function<void()> interrupted;
    };

    /// Starts recording. Throws `Unavailable`.
    explicit AudioCapture(Handlers);
    /// Stops, as `stop()`.
    ~AudioCapture();
    /// Stops recording; no handler is called after it returns. Harmless when repeated.
    void stop();

    struct Watch;

private:
    Handlers handlers_;
    std::unique_ptr<Watch> watch_;
    _GstElement* pipeline_ = nullptr;
};

} // namespace Harnwick
