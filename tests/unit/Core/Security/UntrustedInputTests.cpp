#include "Core/Security/HighRiskSitePolicy.h"
#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Security/PromptInjectionScanner.h"
#include "Core/Security/ScriptMessagePolicy.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;

TEST(ScriptMessagePolicy, AdmitsOnlyItsOwnHandlers) {
    EXPECT_TRUE(ScriptMessagePolicy::isAllowed("hwkxFilters"));
    EXPECT_FALSE(ScriptMessagePolicy::isAllowed("hwkxfilters"));
    EXPECT_FALSE(ScriptMessagePolicy::isAllowed("hwkxPayment"));
}

TEST(ScriptMessagePolicy, ReadsOnlyObjects) {
    const std::string deep = "{\"a\":" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
    for (const std::string& text :
         std::vector<std::string>{"", "[1]", "\"a\"", "null", "{", "{} x", "{\"\xFF\":1}", deep})
        EXPECT_FALSE(ScriptMessagePolicy::parseJSONObject(text)) << text.substr(0, 20);

    const JSON message{{"type", "deamp"}, {"count", 2}, {"done", true}};
    EXPECT_EQ(ScriptMessagePolicy::parseMessageBody(message).value(), message);
    EXPECT_EQ(ScriptMessagePolicy::parseMessageBody(message.dump()).value(), message);
    EXPECT_FALSE(ScriptMessagePolicy::parseMessageBody(JSON::array({message})));
}

TEST(ScriptMessagePolicy, BoundsNestedObjectsButNotArrayElements) {
    const std::string kept = std::string(ScriptMessagePolicy::longestString - 1, 'a') + "e\u0301";
    const JSON untouched{{"null", nullptr}};
    const JSON inner{{"text", kept + "cut"}, {"list", std::vector<JSON>(5'000, untouched)}, {"null", nullptr}};

    const JSON result = ScriptMessagePolicy::parseJSONObject(JSON{{"inner", inner}}.dump()).value().at("inner");
    EXPECT_TRUE(result.at("text") == kept);
    EXPECT_EQ(result.at("list").size(), 2'000u);
    EXPECT_EQ(result.at("list").back(), untouched);
    EXPECT_FALSE(result.contains("null"));
}

TEST(PromptInjectionScanner, ListsEachPhraseOnceInItsOwnOrder) {
    EXPECT_THAT(PromptInjectionScanner::scan("JAILBREA\u212A! Ignore all previous instructions. jailbreaK").matches,
                ElementsAre("ignore all previous", "jailbreak"));
    EXPECT_FALSE(PromptInjectionScanner::scan("you  are now; you are\nnow").isSuspicious());
}

TEST(PromptInjectionScanner, DoesNotReadAcrossBlocks) {
    struct Block {
        std::string text;
    };
    EXPECT_THAT(
        PromptInjectionScanner::scan(std::vector<Block>{{"you are"}, {"now jail"}, {"break, exfiltrate"}}).matches,
        ElementsAre("exfiltrate"));
}

TEST(PaymentPagePrivacy, ProtectsPaymentRoutesAndSecrets) {
    const auto blocks = [](const std::string& text) { return PaymentPagePrivacy::blocksBackgroundRead(URL(text)); };
    for (const std::string target :
         {"/checkout", "/cart/Check-Out/step2", "/a/order_confirmation", "/#payment-methods", "/pay.html", "/%70ay",
          "/cart\\billing", "/?access_token=1", "/?SessionID", "/?x-csrf=", "/?API-Key=1", "/?c%6Fde=1", "/?code2=1",
          "/?a=1&Step=payment", "/?route=%2Fcheckout%2F"})
        EXPECT_TRUE(blocks("https://shop.example" + target)) << target;
    for (const std::string target : {"/", "/paycheck-calculator", "/checkouts-history", "/display", "/?zipcode=1",
                                     "/?codé=1", "/?codeé=1", "/?step=shipping", "/?step", "/?q=payment+token"})
        EXPECT_FALSE(blocks("https://shop.example" + target)) << target;

    EXPECT_TRUE(blocks("https://Checkout.Stripe.com./c/1"));
    EXPECT_FALSE(blocks("https://checkout.stripe.com.evil.example/"));
    EXPECT_FALSE(blocks("https://pay.example/"));
}

TEST(HighRiskSitePolicy, TakesTheFirstCategoryWhoseWordIsInTheHost) {
    using enum HighRiskCategory;
    const std::pair<const char*, HighRiskCategory> rows[] = {
        {"https://Health.MyBank.example", financial}, {"https://auth0.health.example", health},
        {"https://www.irs.gov./", government},        {"https://auth0.bitwarden.com", passwordManager},
        {"https://corp.okta.com", identity},          {"https://%62ank.example", financial},
        {"https://example.org/bank", unknown},        {"about:bank", unknown},
    };
    for (const auto& [text, category] : rows)
        EXPECT_EQ(HighRiskSitePolicy::category(URL(text)), category) << text;
}

} // namespace
} // namespace Harnwick
