#include "Core/Utilities/HarnwickError.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(HarnwickError, AServerStatusSaysWhatTheServerAnsweredAndNothingOfTheBuild) {
    const std::pair<int, const char*> cases[] = {
        {307, "Cloud AI answered HTTP 307: a redirect to another address, which isn’t followed. Check the address."},
        {401, "Cloud AI answered HTTP 401: the request wasn’t allowed. Check the API key."},
        {403, "Cloud AI answered HTTP 403: the request wasn’t allowed. Check the API key."},
        {404, "Cloud AI answered HTTP 404: nothing is at that address. Check the address and the model name."},
        {418, "Cloud AI answered HTTP 418: the request was turned down."},
        {429, "Cloud AI answered HTTP 429: too many requests. Try again later."},
        {503, "Cloud AI answered HTTP 503: the server failed. Try again later."},
    };
    for (const auto& [status, sentence] : cases) {
        const auto error = HarnwickError::providerAnswered("Cloud AI", status);
        EXPECT_EQ(error.what(), std::string(sentence));
        // Nothing was generated, whatever the reason, so callers that fall back still do.
        EXPECT_EQ(error.kind(), HarnwickError::Kind::providerUnavailable);
    }
    EXPECT_STREQ(HarnwickError::providerReported("Cloud AI", "Bad key").what(),
                 "Cloud AI answered with an error: Bad key");
    EXPECT_STREQ(HarnwickError::providerReported("Private Network AI", "").what(),
                 "Private Network AI answered with an error.");
}

} // namespace
} // namespace Harnwick
