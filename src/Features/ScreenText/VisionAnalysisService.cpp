#include "Features/ScreenText/VisionAnalysisService.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

Task<std::string> VisionAnalysisService::ocr(Bytes image) {
    return recognizer_.recognize(std::move(image));
}

Task<std::string> VisionAnalysisService::describe(Bytes image) {
    co_return description(co_await ocr(std::move(image)));
}

std::string VisionAnalysisService::description(const std::string& recognized) {
    if (Text::isBlank(recognized))
        return "No on-device text was recognized in this screenshot. Nothing was uploaded.";
    return "On-device OCR (not uploaded):\n" + recognized;
}

} // namespace Harnwick
