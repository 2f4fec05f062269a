#include "Views/FilterLists/TrackerShieldView.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(TrackerShield, ConnectionIsNamedByItsScheme) {
    for (const auto& [address, label] : std::vector<std::pair<std::string, std::string>>{
             {"https://news.example/", "HTTPS"},
             {"HTTP://news.example/", "HTTP — not encrypted"},
             {"file:///home/me/page.html", "Local file"},
             {"veltrose://search?q=x", "VELTROSE"},
         })
        EXPECT_EQ(connectionLabel(URL::parse(address)), label) << address;
    EXPECT_EQ(connectionLabel(std::nullopt), "Unknown");
}

} // namespace
} // namespace Harnwick
