#pragma once

#include "Platform/Base/Handle.h"

#include <memory>
#include <string>

namespace Harnwick {

/// Reads texts aloud on this computer, one after another. It speaks through the desktop's speech service, in the
/// voice and synthesiser that the user chose there; where no such service answers, with a synthesiser of its own.
class SpeechSynthesizer : Pinned {
public:
    SpeechSynthesizer();
    ~SpeechSynthesizer();

    /// Plain text, behind anything still being read, in the voice of `language` ("en", "de", …) where there is one.
    void speak(const std::string& text, const std::string& language);

    class Engine;

private:
    std::shared_ptr<Engine> engine_;
};

} // namespace Harnwick
