#include "Features/Agent/AgentRunner.h"
#include "Features/Agent/AgentTrace.h"
#include "Features/Agent/BrowserAgent.h"
#include "Platform/Text/Regex.h"
#include "support/TestSupport.h"

#include <fstream>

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

TEST(AgentRunner, FindsTheSitesThatAGoalNames) {
    const std::vector<std::pair<std::string_view, std::set<std::string>>> cases = {
        {"Compare the deals with news.example and https://Shop.Example.org/cart?x=1.", {"news.example", "example.org"}},
        {"Open www.example.co.uk/path, then (docs.example.com)!", {"example.co.uk", "example.com"}},
        {"Read it, e.g. the 3.5 version at 127.0.0.1", {}},
        {"Find a cheap flight. Then book it", {}},
        {"Sign in as me@mail.example", {}},
        {"", {}},
    };
    for (const auto& [goal, sites] : cases)
        EXPECT_EQ(AgentRunner::sitesNamedIn(goal), sites) << goal;
    EXPECT_EQ(AgentRunner::siteOf("WWW.Deals.Example"), "deals.example");
    EXPECT_EQ(AgentRunner::siteOf("localhost"), "localhost");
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

namespace Harnwick {
namespace {

TEST(AgentTrace, AppendsLinesForThisUserAloneAndNeverThroughALink) {
    const auto folder = std::filesystem::temp_directory_path() / ("agent-trace-" + UUID::generate().string());
    std::filesystem::create_directories(folder);
    const auto file = folder / "agent-trace.log";
    AgentTrace::configure(file);
    AgentTrace::write("run started");
    AgentTrace::write("turn 0 tools=18\nsecond line");
    std::ifstream stream(file);
    const std::string text((std::istreambuf_iterator<char>(stream)), {});
    EXPECT_TRUE(
        Regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ run started\n\S+Z turn 0 tools=18\nsecond line\n)").matchesWhole(text))
        << text;
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const auto planted = folder / "elsewhere";
    std::ofstream(planted).put('x');
    std::filesystem::remove(file);
    std::filesystem::create_symlink(planted, file);
    AgentTrace::write("through the link");
    EXPECT_EQ(std::filesystem::file_size(planted), 1U);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace Harnwick

namespace Harnwick {
namespace {

TEST(BrowserAgent, JudgesASearchByTheHostItReallyGoesTo) {
    EXPECT_EQ(BrowserAgent::searchDestination(URL("veltrose://search?q=ferry")).host(), "api.search.brave.com");
    EXPECT_EQ(BrowserAgent::searchDestination(URL("https://duckduckgo.com/?q=ferry")).host(), "duckduckgo.com");
    const auto policy = AgentEgressPolicy::select(AgentEgressScope::currentSite, URL("https://www.example.org/"), {});
    EXPECT_FALSE(policy.policy.decision(BrowserAgent::searchDestination(URL("veltrose://search?q=x"))).isAllowed());
}

} // namespace
} // namespace Harnwick
