#include "Features/Tabs/DocumentSite.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

std::string described(const DocumentSite& site) {
    switch (site.kind) {
    case DocumentSite::Kind::unknown: return "unknown";
    case DocumentSite::Kind::local: return "local";
    case DocumentSite::Kind::none: return "none";
    case DocumentSite::Kind::web: return site.origin->string();
    }
    return "";
}

TEST(DocumentSite, IsTheSiteOfTheEngineOriginWhateverTheAddressSays) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        // An empty window and a blob: are of the page that made them.
        {"https://evil.example", "about:blank", "https://evil.example/"},
        {"https://evil.example:8443", "about:blank#x", "https://evil.example:8443/"},
        {"https://evil.example", "blob:https://evil.example/5f0c", "https://evil.example/"},
        // A page that a sandbox keeps opaque is still of the site that served it; a made one is of none.
        {"null", "https://shop.example/boxed", "https://shop.example/"},
        {"null", "about:blank", "none"},
        {"null", "data:text/html,<p>x", "none"},
        {"null", "file:///home/ada/page.html", "local"},
        {"file://", "file:///home/ada/page.html", "local"},
    };
    for (const auto& [origin, address, expected] : cases)
        EXPECT_EQ(described(DocumentSite::of(origin, URL::parse(address))), expected) << origin << " " << address;
}

TEST(DocumentSite, TellsFromTheAddressOnlyWhatTheAddressProves) {
    const std::tuple<std::string, std::string> cases[] = {
        {"https://www.deals.example/a?b", "https://www.deals.example/"},
        {"blob:https://evil.example/5f0c", "https://evil.example/"},
        {"blob:null/5f0c", "none"},
        {"data:text/html,x", "none"},
        {"file:///tmp/a.html", "local"},
        // Another page may have made it and filled it: only the engine knows whose it is.
        {"about:blank", "unknown"},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(described(DocumentSite::fromAddress(URL::parse(address))), expected) << address;
    EXPECT_EQ(described(DocumentSite::fromAddress(std::nullopt)), "unknown");
}

} // namespace
} // namespace Harnwick
