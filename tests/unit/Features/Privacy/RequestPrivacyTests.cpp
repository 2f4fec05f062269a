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

TEST(RequestPrivacy, ALocalPageLoadsTheFilesOfItsOwnFolderAndNoOtherFile) {
    const auto page = "file:///home/ana/Pages/harbour.html";
    const struct {
        const char* document;
        const char* resource;
        bool mayLoad;
    } cases[] = {
        {page, "file:///home/ana/Pages/gull.svg", true},
        {page, "file:///home/ana/Pages/pictures/gull.svg?size=2#top", true},
        {page, "file:///home/ana/Pages/", true},
        {page, "file:///home/ana/Secret/far.svg", false},
        {page, "file:///home/ana/Pages/../Secret/far.js", false},
        {page, "file:///home/ana/Pages/pictures/..%2F..%2FSecret/far.js", false},
        {page, "file:///home/ana/PagesOld/gull.svg", false},
        {page, "file:///etc/passwd", false},
        {page, "file://harbour.example/home/ana/Pages/gull.svg", false},
        // Other addresses are for the page's other rules.
        {page, "https://cdn.example/gull.svg", true},
        {"https://news.example/", "file:///etc/passwd", true},
    };
    for (const auto& [document, resource, mayLoad] : cases)
        EXPECT_EQ(RequestPrivacy::mayLoad(URL(document), URL(resource)), mayLoad) << document << " loads " << resource;
}

} // namespace
} // namespace Harnwick
