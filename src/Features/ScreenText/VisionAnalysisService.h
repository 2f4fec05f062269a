#pragma once

#include "Platform/ImageText/ImageTextRecognizer.h"

namespace Harnwick {

/// Reads the text that a screenshot shows, on this computer. The picture goes nowhere.
class VisionAnalysisService {
public:
    explicit VisionAnalysisService(ImageTextRecognizer& recognizer = ImageTextRecognizer::shared())
        : recognizer_(recognizer) {}

    /// One line of text a line recognised, or the empty text for bytes that are no picture. Throws what recognition
    /// throws.
    Task<std::string> ocr(Bytes image);
    /// The recognised text under a header, or a sentence that there was none.
    Task<std::string> describe(Bytes image);

    /// What `describe` shows of a recognised text.
    static std::string description(const std::string& recognized);

private:
    ImageTextRecognizer& recognizer_;
};

} // namespace Harnwick
