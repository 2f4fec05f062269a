#include "Views/LibraryIndex/ResultLinks.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(ResultLinks, OnlyAWebAddressIsAPlaceToGo) {
    const std::pair<std::string_view, bool> cases[] = {
        {"https://ferries.example/", true},
        {"http://ferries.example/", true},
        {"note://0F0E0D0C-0B0A-4908-8706-050403020100", false},
        {"chat://0F0E0D0C-0B0A-4908-8706-050403020100", false},
        {"research://0F0E0D0C-0B0A-4908-8706-050403020100", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& [stored, isWeb] : cases)
        EXPECT_EQ(webAddressOf(stored).has_value(), isWeb) << stored;
}

} // namespace
} // namespace Harnwick
