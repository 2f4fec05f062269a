#include "Platform/TextRecognition/TextRecognition.h"

#include <gmock/gmock.h>

namespace Harnwick {

TEST(TextRecognition, FindsDatesAndNames) {
    EXPECT_THAT(TextRecognition::dates("You May go on March 5, 2026, the 7th of June or 2026-03-05, for 3.5 days."),
                testing::ElementsAre("March 5, 2026", "7th of June", "2026-03-05"));
    EXPECT_THAT(TextRecognition::personalNames(
                    "Yesterday Anna van der Berg met Dr. Okafor in New York at George Street. Tayo Bello said no."),
                testing::ElementsAre("Anna van der Berg", "Okafor", "Tayo Bello"));
}

} // namespace Harnwick
