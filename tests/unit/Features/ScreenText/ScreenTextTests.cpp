#include "Features/ScreenText/ChartVisionService.h"
#include "Features/ScreenText/VisionAnalysisService.h"

#include <gmock/gmock.h>

namespace Harnwick {
namespace {

constexpr auto noText = "No on-device text was recognized in this screenshot. Nothing was uploaded.";
constexpr auto noLabels = "No on-device text or numeric labels were recognized in this screenshot. A chart without "
                          "readable labels cannot be described from pixels alone. Nothing was uploaded.";

TEST(VisionAnalysisServiceTest, PutsTheTextAsItCameUnderAHeaderOrSaysThereWasNone) {
    EXPECT_EQ(VisionAnalysisService::description(""), noText);
    EXPECT_EQ(VisionAnalysisService::description(" \n\t\n "), noText);
    EXPECT_EQ(VisionAnalysisService::description("One\nTwo\nThree"), "On-device OCR (not uploaded):\nOne\nTwo\nThree");
    EXPECT_EQ(VisionAnalysisService::description("  padded  "), "On-device OCR (not uploaded):\n  padded  ");
}

TEST(ChartVisionServiceTest, FindsEachNumberOnceInCodePointOrder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"Revenue\n2021 2022\n1,200 -3.5 +7", {"+7", "-3.5", "1,200", "2021", "2022"}},
        {"Q1 Q2 Q1", {"1", "2"}},
        {"version 1.2.3", {"1.2", "3"}},
        {"1.5k", {"1.5"}},
        {"$1,299.50", {"1,299.50"}},
        // Digits of other scripts are digits too.
        {"Umsatz ٣٤", {"٣٤"}},
        {"no digits here", {}},
    };
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(ChartVisionService::pricesAndNumbers(text), numbers) << text;
}

TEST(ChartVisionServiceTest, BuildsItsBlocksFromWhatWasRecognized) {
    EXPECT_EQ(ChartVisionService::reading("Revenue\n2021 2022\n1,200 -3.5 +7"),
              "On-device chart reading (not uploaded):\n\nLabels/text:\nRevenue\n2021 2022\n1,200 -3.5 +7\n\n"
              "Numbers found:\n+7, -3.5, 1,200, 2021, 2022\n\n"
              "This is OCR plus visible numbers, not a remote vision model.");
    EXPECT_EQ(ChartVisionService::reading("Sales by region"),
              "On-device chart reading (not uploaded):\n\nLabels/text:\nSales by region\n\n"
              "This is OCR plus visible numbers, not a remote vision model.");
    EXPECT_EQ(ChartVisionService::reading(""), noLabels);
    EXPECT_EQ(ChartVisionService::reading(" \n "), noLabels);
}

} // namespace
} // namespace Harnwick
