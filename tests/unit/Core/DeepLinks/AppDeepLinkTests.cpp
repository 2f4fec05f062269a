#include "Core/DeepLinks/AppDeepLink.h"
#include "support/TestSupport.h"

namespace Harnwick::AppDeepLink {
namespace {

TEST(AppDeepLink, ReadsTheFourLinks) {
    const URL page("https://a.example/");
    const std::pair<const char*, Link> cases[] = {
        {"HARNWICK://SEARCH/path?q=A+b%20c#f", Search{"A+b c"}},
        {"harnwick://search?q=", Search{""}},
        {"harnwick://search?Q=x&q&q=later", Search{}},
        {"harnwick://search?q=%00", Search{}},
        {"harnwick://search?q=%FF", Search{}},
        {"harnwick://private?q=x", PrivateTab{}},
        {"harnwick://ask", Ask{}},
        {"harnwick://share?url=https%3A%2F%2Fa.example%2F&to=ask", Share{page, "a.example", ShareDestination::ask}},
        {"harnwick://share?url=https://a.example/&title=&to=ASK", Share{page, "", ShareDestination::note}},
    };
    for (const auto& [text, link] : cases)
        EXPECT_TRUE(parse(URL(text)) == link) << text;
}

TEST(AppDeepLink, RefusesEverythingElse) {
    for (const auto* text : {"https://search", "harnwick:search", "harnwick:///search", "harnwick://other",
                             "harnwick://share", "harnwick://share?url=file:///etc/passwd",
                             "harnwick://share?url=https://@a.example/", "harnwick://share?url=https:///a.example"})
        EXPECT_FALSE(parse(URL(text))) << text;
}

TEST(AppDeepLink, AShareLinkCarriesAnyPageAndTitle) {
    const Share share{URL("https://a.example/?a=1&b=%20#c"), "R&D = #1 é", ShareDestination::ask};
    EXPECT_TRUE(parse(shareURL(share.url, share.title, share.destination).value()) == Link(share));
    EXPECT_FALSE(shareURL(URL("file:///tmp"), "", ShareDestination::note));
}

} // namespace
} // namespace Harnwick::AppDeepLink
