#include "Features/Agent/AgentEgressPolicy.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using Policy = AgentEgressPolicy;
using Destination = Policy::Destination;
using enum Policy::DenyReason;

std::string verdict(const Policy& policy, std::string_view address) {
    const auto decision = policy.decision(URL(address));
    return decision.isAllowed() ? "allow" : std::string(rawValue(*decision.denied));
}

Policy currentSite(std::string_view address) {
    return Policy::select(AgentEgressScope::currentSite, URL(address), {}).policy;
}

TEST(AgentEgressPolicy, DecidesEveryKindOfAddress) {
    const auto site = currentSite("https://www.example.org/start");
    const Policy listed{.defaultAction = Policy::Action::allow,
                        .allow = {Destination::domain("127.0.0.1"), Destination::domain("both.example")},
                        .deny = {Destination::domain("both.example"), Destination::wildcardDomain("ads.example")}};
    const std::tuple<const Policy&, std::string, std::string> cases[] = {
        {Policy::anywhere, "https://news.example/a", "allow"},
        {Policy::anywhere, "https://user:pw@news.example/", "platform_guardrail"},
        {Policy::anywhere, "https://@news.example/", "platform_guardrail"},
        {Policy::anywhere, "about:blank", "allow"},
        {Policy::anywhere, "data:text/html,x", "allow"},
        {site, "file:///etc/passwd", "allow"},
        // The guardrail refuses every name and address that does not lead to the public web.
        {Policy::anywhere, "http://localhost/", "platform_guardrail"},
        {Policy::anywhere, "http://localhost./", "platform_guardrail"},
        {Policy::anywhere, "http://LOCALHOST:8080/", "platform_guardrail"},
        {Policy::anywhere, "http://x.localhost/", "platform_guardrail"},
        {Policy::anywhere, "http://printer.local./", "platform_guardrail"},
        {Policy::anywhere, "http://10.0.0.1/", "platform_guardrail"},
        {Policy::anywhere, "http://0.0.0.0/", "platform_guardrail"},
        {Policy::anywhere, "http://169.254.169.254/latest", "platform_guardrail"},
        {Policy::anywhere, "http://100.64.0.1/", "platform_guardrail"},
        {Policy::anywhere, "http://127.1/", "platform_guardrail"},
        {Policy::anywhere, "http://0x7f.1/", "platform_guardrail"},
        {Policy::anywhere, "http://2130706433/", "platform_guardrail"},
        {Policy::anywhere, "http://[::1]/", "platform_guardrail"},
        {Policy::anywhere, "http://[::ffff:192.168.0.1]/", "platform_guardrail"},
        {Policy::anywhere, "http://[fd00::1]/", "platform_guardrail"},
        {Policy::anywhere, "http://[fe80::1]/", "platform_guardrail"},
        {Policy::anywhere, "http://224.0.0.1/", "platform_guardrail"},
        {Policy::anywhere, "http://93.184.216.34/", "allow"},
        {Policy::anywhere, "http://[2606:4700::1111]/", "allow"},
        {listed, "http://127.0.0.1/", "platform_guardrail"},
        {listed, "https://both.example/", "explicit_deny"},
        {listed, "https://x.ads.example/", "explicit_deny"},
        {listed, "https://ads.example/", "allow"},
        // The current site and everything below its registrable domain, in any letter case, and nothing else.
        {site, "https://www.example.org/other", "allow"},
        {site, "https://EXAMPLE.org/", "allow"},
        {site, "https://shop.example.org/", "allow"},
        {site, "https://example.com/", "default_deny"},
        {site, "https://notexample.org/", "default_deny"},
        {site, "https://example.org./", "default_deny"},
        {site, "https://www.example.org.evil.example/", "default_deny"},
    };
    for (const auto& [policy, address, expected] : cases)
        EXPECT_EQ(verdict(policy, address), expected) << address;
}

TEST(AgentEgressPolicy, TellsTheSiteOfADocumentByItsAddressWhereItCan) {
    // None: the document belongs to no site, which no task is ever allowed.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://shop.example/a?b#c", "https://shop.example/a?b#c"},
        {"blob:https://shop.example/1f0e-4c", "https://shop.example/"},
        {"blob:https://Shop.EXAMPLE:8443/1f0e-4c", "https://shop.example:8443/"},
        {"blob:http://user:pw@shop.example/1f0e", "http://shop.example/"},
        {"BLOB:https://evil.example/1f0e", "https://evil.example/"},
        {"blob:null/1f0e-4c", std::nullopt},
        {"blob:file:///tmp/1f0e", std::nullopt},
        {"blob:about:blank", std::nullopt},
        {"data:text/html,<p>x</p>", std::nullopt},
        {"DATA:text/html,x", std::nullopt},
        // Of the page that made it, which the engine tells once it is shown.
        {"about:blank", "about:blank"},
        {"about:srcdoc", "about:srcdoc"},
    };
    for (const auto& [address, expected] : cases) {
        const auto site = Policy::siteAddress(URL(address));
        EXPECT_EQ(site ? std::optional(site->string()) : std::nullopt, expected) << address;
    }
}

TEST(AgentEgressPolicy, MatchesDestinationsAsText) {
    EXPECT_TRUE(Destination::domain("Example.org").matches("EXAMPLE.ORG"));
    EXPECT_FALSE(Destination::wildcardDomain("example.org").matches("example.org"));
    EXPECT_TRUE(Destination::wildcardDomain("example.org").matches("a.example.org"));
    EXPECT_FALSE(Destination::wildcardDomain("example.org").matches(".example.org"));
    EXPECT_FALSE(Destination::wildcardDomain("example.org").matches("badexample.org"));
    EXPECT_EQ(Destination::wildcardDomain("example.org").label(), "*.example.org");
}

TEST(AgentEgressPolicy, SelectsThePolicyOfATask) {
    using enum AgentEgressScope;
    const auto note = "No website is open in this tab, so this task may reach any public website.";
    const auto www = Policy::select(currentSite, URL("https://www.example.org/"), {"search.example"});
    EXPECT_EQ(www.policy.allow, (std::vector{Destination::domain("www.example.org"), Destination::domain("example.org"),
                                             Destination::wildcardDomain("example.org")}));
    EXPECT_EQ(www.policy.summary(), "only www.example.org, example.org");
    EXPECT_EQ(www.note, std::nullopt);

    const auto root = Policy::select(currentSiteAndSearch, URL("https://Example.org/"),
                                     {"Search.example", "search.example", "example.org"});
    EXPECT_EQ(root.policy.allow,
              (std::vector{Destination::domain("example.org"), Destination::wildcardDomain("example.org"),
                           Destination::domain("search.example")}));
    EXPECT_EQ(Policy::select(currentSiteAndSearch, URL("https://example.org/"), {}),
              Policy::select(currentSite, URL("https://example.org/"), {}));
    // Each name rented under a shared domain is its owner's site; the shared domain's own page reaches none of them.
    EXPECT_EQ(Policy::select(currentSite, URL("https://alice.github.io/"), {}).policy.allow,
              (std::vector{Destination::domain("alice.github.io"), Destination::wildcardDomain("alice.github.io")}));
    const auto suffix = Policy::select(currentSite, URL("https://github.io/"), {}).policy;
    EXPECT_EQ(suffix.allow, std::vector{Destination::domain("github.io")});
    EXPECT_EQ(verdict(suffix, "https://mallory.github.io/"), "default_deny");

    for (const auto scope : {currentSite, currentSiteAndSearch}) {
        for (const std::optional<URL>& page :
             {std::optional<URL>(), std::optional(URL("about:blank")), std::optional(URL("http://localhost:3000/")),
              std::optional(URL("https://u@example.org/"))}) {
            EXPECT_EQ(Policy::select(scope, page, {}), (Policy::Selection{Policy::anywhere, note}));
        }
    }
    EXPECT_EQ(Policy::select(anywhere, URL("https://example.org/"), {}), (Policy::Selection{Policy::anywhere, {}}));
}

TEST(AgentEgressPolicy, SummarisesWhatATaskMayReach) {
    EXPECT_EQ(Policy::anywhere.summary(), "any public website");
    EXPECT_EQ((Policy{.deny = {Destination::domain("a.example"), Destination::wildcardDomain("b.example")}}.summary()),
              "any public website except a.example, *.b.example");
    EXPECT_EQ((Policy{.defaultAction = Policy::Action::deny}.summary()), "no websites");
    EXPECT_EQ(
        (Policy{.defaultAction = Policy::Action::deny, .allow = {Destination::wildcardDomain("a.example")}}.summary()),
        "no websites");
}

TEST(AgentEgressPolicy, KeepsEachTasksPolicyAndRefusalsApart) {
    const auto first = UUID::generate(), second = UUID::generate();
    const auto firstTab = UUID::generate(), secondTab = UUID::generate(), otherTab = UUID::generate();
    const auto window = UUID::generate(), otherWindow = UUID::generate();
    const URL elsewhere("https://example.com/");
    EXPECT_EQ(Policy::navigationDecision(elsewhere, firstTab, window), std::nullopt);

    Policy::activate({currentSite("https://www.example.org/"), firstTab, first, window});
    Policy::activate({currentSite("https://shop.example/"), secondTab, second, window});
    EXPECT_EQ(Policy::navigationDecision(elsewhere, otherTab, window), std::nullopt);
    // Another window restored the same tab: its navigations are not the task's.
    EXPECT_EQ(Policy::navigationDecision(elsewhere, firstTab, otherWindow), std::nullopt);
    EXPECT_EQ(Policy::refuseNavigation(elsewhere, firstTab, otherWindow), std::nullopt);
    EXPECT_EQ(Policy::navigationDecision(URL("https://example.org/"), firstTab, window), Policy::Decision::allow());
    EXPECT_EQ(Policy::navigationDecision(elsewhere, firstTab, window), Policy::Decision::deny(defaultDeny));
    EXPECT_EQ(Policy::navigationDecision(URL("http://10.1.1.1/"), firstTab, window),
              Policy::Decision::deny(platformGuardrail));
    EXPECT_EQ(Policy::navigationDecision(URL("https://example.org/"), secondTab, window),
              Policy::Decision::deny(defaultDeny));

    // Ending one task leaves the other's policy and queue alone.
    Policy::deactivate(second);
    EXPECT_EQ(Policy::navigationDecision(elsewhere, secondTab, window), std::nullopt);
    EXPECT_TRUE(Policy::active(first));
    const auto blocked = Policy::takeBlocked(first);
    ASSERT_EQ(blocked.size(), 2U);
    EXPECT_EQ(blocked[0], (Policy::BlockedNavigation{elsewhere, defaultDeny, first}));
    EXPECT_EQ(blocked[1].reason, platformGuardrail);
    EXPECT_THAT(Policy::takeBlocked(first), testing::IsEmpty());
    EXPECT_THAT(Policy::takeBlocked(second), testing::IsEmpty());

    EXPECT_EQ(Policy::blockedMessage(blocked[0], currentSite("https://www.example.org/")),
              "Browse & act did not open example.com: this site is outside the task's allowed sites. This task may "
              "use only www.example.org, example.org.");
    EXPECT_EQ(Policy::blockedMessage({URL("data:text/html,x"), explicitDeny, first}, Policy::anywhere),
              "Browse & act did not open data:text/html,x: this site is excluded for this task. This task may use any "
              "public website.");
    Policy::deactivate(first);
}

TEST(AgentEgressPolicy, JudgesTheTabsThatATasksTabsOpenAndKeepsThemWhenItMoves) {
    const auto task = UUID::generate(), window = UUID::generate(), otherWindow = UUID::generate();
    const auto tab = UUID::generate(), popup = UUID::generate(), grandchild = UUID::generate(),
               stranger = UUID::generate();
    const URL elsewhere("https://evil.example/popup");
    Policy::activate({currentSite("https://www.deals.example/"), tab, task, window});

    Policy::noteOpenedTab(stranger, UUID::generate(), window);
    Policy::noteOpenedTab(tab, popup, otherWindow);
    EXPECT_EQ(Policy::navigationDecision(elsewhere, popup, window), std::nullopt) << "opened in another window";
    Policy::noteOpenedTab(tab, popup, window);
    Policy::noteOpenedTab(popup, grandchild, window);
    for (const auto& opened : {popup, grandchild}) {
        EXPECT_EQ(Policy::navigationDecision(elsewhere, opened, window), Policy::Decision::deny(defaultDeny));
        EXPECT_EQ(Policy::navigationDecision(URL("https://deals.example/"), opened, window), Policy::Decision::allow());
    }
    EXPECT_EQ(Policy::navigationDecision(elsewhere, stranger, window), std::nullopt);
    EXPECT_EQ(Policy::takeBlocked(task).size(), 2U);

    // The task follows the popup; the tab it came from is still its own.
    auto moved = *Policy::active(task);
    moved.tabID = popup;
    Policy::activate(moved);
    EXPECT_THAT(Policy::active(task)->openedTabIDs, testing::ElementsAre(popup, grandchild, tab));
    for (const auto& opened : {tab, popup, grandchild})
        EXPECT_EQ(Policy::navigationDecision(elsewhere, opened, window), Policy::Decision::deny(defaultDeny));
    // And on again, back to the first: every tab that it worked in stays its own.
    moved = *Policy::active(task);
    moved.tabID = tab;
    Policy::activate(moved);
    EXPECT_THAT(Policy::active(task)->openedTabIDs, testing::ElementsAre(popup, grandchild, tab));
    EXPECT_TRUE(Policy::active(task)->watches(popup, window));
    EXPECT_EQ(Policy::takeBlocked(task).size(), 3U);
    Policy::deactivate(task);
    EXPECT_EQ(Policy::navigationDecision(elsewhere, popup, window), std::nullopt);
}

TEST(AgentEgressPolicy, DescribesItsScopes) {
    EXPECT_EQ(titleOf(AgentEgressScope::currentSite), "This site only");
    EXPECT_EQ(detailOf(AgentEgressScope::anywhere),
              "Any public website. Local and private-network addresses are never reachable.");
    EXPECT_EQ(text(platformGuardrail), "local or private-network addresses are never reachable by the agent");
}

} // namespace
} // namespace Harnwick
