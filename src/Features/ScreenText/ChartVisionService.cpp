#include "Features/ScreenText/ChartVisionService.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace Harnwick {

Task<std::string> ChartVisionService::describe(Bytes image) {
    co_return reading(co_await vision_.ocr(std::move(image)));
}

std::string ChartVisionService::reading(const std::string& recognized) {
    const auto numbers = pricesAndNumbers(recognized);
    if (Text::isBlank(recognized) && numbers.empty()) {
        return "No on-device text or numeric labels were recognized in this screenshot. A chart without readable "
               "labels cannot be described from pixels alone. Nothing was uploaded.";
    }
    std::vector<std::string> blocks{"On-device chart reading (not uploaded):"};
    if (!recognized.empty())
        blocks.push_back("Labels/text:\n" + recognized);
    if (!numbers.empty())
        blocks.push_back(fmt::format("Numbers found:\n{}", fmt::join(numbers, ", ")));
    blocks.emplace_back("This is OCR plus visible numbers, not a remote vision model.");
    return fmt::format("{}", fmt::join(blocks, "\n\n"));
}

std::vector<std::string> ChartVisionService::pricesAndNumbers(std::string_view text) {
    // ICU's \d is any decimal digit, not only ASCII ones.
    static const Regex number(R"([-+]?\d[\d,]*(?:\.\d+)?)");
    std::vector<std::string> numbers;
    for (const auto& match : number.allMatches(text))
        numbers.emplace_back(match.text());
    // UTF-8 bytes sort as their code points do.
    std::ranges::sort(numbers);
    numbers.erase(std::ranges::unique(numbers).begin(), numbers.end());
    return numbers;
}

} // namespace Harnwick
