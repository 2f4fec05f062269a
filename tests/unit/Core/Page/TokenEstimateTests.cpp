#include "Core/Page/TokenEstimate.h"

#include <gtest/gtest.h>

#include <string>

namespace Harnwick {
namespace {

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t copy = 0; copy < times; ++copy)
        text += part;
    return text;
}

// The quick answer is the one that counting the whole text gives, at each side of the limit, for characters of one
// byte and of many, and for clusters that are longer than four bytes.
TEST(TokenEstimate, SaysWhetherATextIsUnderALimitAsCountingItWholeWould) {
    for (const auto& part : {std::string("t"), std::string("ω"), std::string("👩‍👩‍👧"),
                             std::string("e\u0301\u0302"), std::string("क्षि"), std::string("\r\n")}) {
        for (const std::size_t characters : {0, 1, 7, 8, 36, 37, 38, 369, 370, 371, 3'700}) {
            const auto text = repeated(part, characters);
            for (const int tokens : {-1, 0, 1, 2, 3, 9, 10, 11, 99, 100, 101, 1'000, 1'001}) {
                EXPECT_EQ(TokenEstimate::isUnder(text, tokens), TokenEstimate::of(text) < tokens)
                    << characters << " of " << part << " under " << tokens;
            }
        }
    }
}

} // namespace
} // namespace Harnwick
