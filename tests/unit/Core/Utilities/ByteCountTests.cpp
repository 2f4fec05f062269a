#include "Core/Utilities/ByteCount.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(ByteCount, UsesDecimalUnitsFromKilobytesToGigabytes) {
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0 KB"},
                                                          {1, "1 KB"},
                                                          {999'999, "1 MB"},
                                                          {270'590'880, "270.6 MB"},
                                                          {2'500'000'000, "2.5 GB"},
                                                          {2'000'000'000'000, "2000 GB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ByteCount::string(bytes), text);
}

} // namespace
} // namespace Harnwick
