#include "Views/Assistant/EvidenceDetailView.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(Citation, NamesTheFirstSourceWithItsIdInAnyCase) {
    const std::vector<AnswerSource> sources{
        {.id = "5D3F0A2E-0001", .title = "Ferry"},
        {.id = "5D3F0A2E-0002", .title = std::string("Bridge")},
        {.id = "5D3F0A2E-0002", .title = "Bridge again"},
    };
    const struct {
        const char* link;
        std::optional<std::string> title;
    } cases[] = {
        {"veltrose-evidence://5D3F0A2E-0002", std::string("Bridge")},
        {"veltrose-evidence://5d3f0a2e-0001", std::string("Ferry")},
        {"VELTROSE-EVIDENCE://5D3F0A2E-0001", std::string("Ferry")},
        {"veltrose-evidence://5D3F0A2E-0009", std::nullopt},
        {"veltrose-evidence:5D3F0A2E-0001", std::nullopt},
        {"https://5D3F0A2E-0001/", std::nullopt},
    };
    for (const auto& [link, title] : cases) {
        const auto* source = citedSource(URL(link), sources);
        EXPECT_EQ(source ? std::optional(source->title) : std::nullopt, title) << link;
    }
    EXPECT_EQ(citedSource(URL("veltrose-evidence://5D3F0A2E-0001"), {}), nullptr);
}

} // namespace
} // namespace Harnwick
