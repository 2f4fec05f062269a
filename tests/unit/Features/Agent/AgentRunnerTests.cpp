#include "Features/Agent/AgentRunner.h"
#include "Features/Agent/BrowserAgent.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(AgentRunner, KeysACallByItsToolAndSortedArguments) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"click", R"({"ref": 4, "a": "x"})",
         "click\x1f"
         "a=x&ref=4"},
        {"click", R"({"a":"x","ref":4.0})",
         "click\x1f"
         "a=x&ref=4"},
        {"type", R"({"submit":true,"gone":null})",
         "type\x1f"
         "submit=1"},
        {"wait", "{}", "wait\x1f"},
        {"goBack", "[1, 2]", "goBack\x1f[1, 2]"},
        {"goBack", "  \n word \n", "goBack\x1fword"},
    };
    for (const auto& [name, arguments, key] : cases)
        EXPECT_EQ(AgentRunner::callKey(name, arguments), key) << arguments;
}

TEST(AgentRunner, TellsIrreversibleControls) {
    for (const auto* text :
         {"button \"Buy now\"", "Place your order", "PLACE ORDER", "Send message", "Check out", "Sign up", "I agree"})
        EXPECT_TRUE(AgentRunner::isIrreversibleControl(text)) << text;
    for (const auto* text : {"Next", "Buyer's guide", "Sender", "Postcode", "Orders", "Resend? no: Details"})
        EXPECT_FALSE(AgentRunner::isIrreversibleControl(text)) << text;
}

TEST(AgentRunner, ReadsIntegerArgumentsStrictly) {
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {R"({"ref":4})", 4},   {R"({"ref":"4"})", 4},   {R"({"ref":"+4"})", 4},
        {R"({"ref":4.0})", 4}, {R"({"ref":"4a"})", {}}, {R"({"ref":"99999999999999999999"})", {}},
        {R"({"ref":-3})", -3}, {R"({"ref":true})", 1},  {R"({"other":1})", {}},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(integerArgument(arguments, "ref"), expected) << arguments;
}

} // namespace
} // namespace Harnwick
