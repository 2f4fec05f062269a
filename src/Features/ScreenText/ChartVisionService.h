#pragma once

#include "Features/ScreenText/VisionAnalysisService.h"

#include <vector>

namespace Harnwick {

/// Reads a chart as its text and the numbers written in it: text recognition on this computer, not image
/// understanding.
class ChartVisionService {
public:
    explicit ChartVisionService(VisionAnalysisService& vision) : vision_(vision) {}

    /// Throws what recognition throws.
    Task<std::string> describe(Bytes image);

    /// What `describe` shows of a recognised text.
    static std::string reading(const std::string& recognized);
    /// The distinct numbers written in the text, in code-point order: "+7" before "-3.5" before "1,200".
    static std::vector<std::string> pricesAndNumbers(std::string_view text);

private:
    VisionAnalysisService& vision_;
};

} // namespace Harnwick
