#include "Features/Privacy/RequestPrivacy.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(RequestPrivacy, ARequestLeavesItsOriginWithTheOriginAtMostAndASecurePageWithNothing) {
    const auto page = "https://news.example/2026/story?id=7";
    const struct {
        const char* sent;
        const char* destination;
        std::optional<std::string> referrer;
    } cases[] = {
        {page, "https://news.example/images/a.png", page},
        {page, "https://cdn.example/a.js", "https://news.example/"},
        {page, "https://cdn.news.example/a.js", "https://news.example/"},
        {page, "https://news.example:8443/a.js", "https://news.example/"},
        {page, "wss://chat.example/live", "https://news.example/"},
        {page, "http://plain.example/", std::nullopt},
        {page, "ws://chat.example/live", std::nullopt},
        {"https://news.example:8443/a", "https://other.example/", "https://news.example:8443/"},
        {"http://plain.example/a?b", "http://other.example/", "http://plain.example/"},
        {"http://plain.example/a?b", "https://other.example/", "http://plain.example/"},
        {"http://plain.example/a?b", "http://plain.example/c", "http://plain.example/a?b"},
        // What the page's own policy has cut already stays cut.
        {"https://news.example/", "https://news.example/2026/story", "https://news.example/"},
        {"about:blank", "https://cdn.example/a.js", std::nullopt},
        {"not an address", "https://cdn.example/a.js", std::nullopt},
    };
    for (const auto& [sent, destination, referrer] : cases)
        EXPECT_EQ(RequestPrivacy::referrer(sent, URL(destination)), referrer) << sent << " to " << destination;
}

} // namespace
} // namespace Harnwick
