#include "Features/Organisation/TabOrganizer.h"
#include "Features/Organisation/TabSection.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Tab = TabManager::Tab;

Tab tab(std::optional<std::string> address, std::string title = "", bool isPrivate = false) {
    auto made = std::shared_ptr<BrowserTab>(new BrowserTab{.isPrivate = isPrivate});
    if (address)
        made->url.set(URL(*address));
    made->title.set(title.empty() && address ? *address : title);
    return made;
}

std::vector<UUID> idsOf(const std::vector<Tab>& tabs, std::initializer_list<std::size_t> positions) {
    std::vector<UUID> ids;
    for (const auto position : positions)
        ids.push_back(tabs[position]->id);
    return ids;
}

TEST(TabOrganizerCandidates, AreTheOrdinaryTabsNumberedWithCleanTitles) {
    const std::vector tabs = {tab("https://secret.example/", "Secret", true),
                              tab(std::nullopt, "New Tab"),
                              tab("about:blank", "Blank"),
                              tab("https://lumen.example/a?q=1", "  Two\n\nwords "),
                              tab("https://WWW.Tarn.example/", " "),
                              tab("https://docs.lumen.example/", "Docs")};
    tabs[4]->title.set(" ");
    const auto candidates = TabOrganizer::candidates(tabs);
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_EQ(candidates[0], (TabOrganizerCandidate{tabs[3]->id, 1, "Two words", "lumen.example"}));
    EXPECT_EQ(candidates[1], (TabOrganizerCandidate{tabs[4]->id, 2, "www.tarn.example", "tarn.example"}));
    EXPECT_EQ(candidates[2].index, 3);

    std::vector<Tab> many;
    for (int i = 0; i < 45; ++i)
        many.push_back(tab(fmt::format("https://site{}.example/", i), fmt::format("Page {}", i)));
    const auto capped = TabOrganizer::candidates(many);
    ASSERT_EQ(capped.size(), 40);
    EXPECT_EQ(capped.back().title, "Page 39");
}

TEST(TabOrganizerRequest, CarriesTheTabsAsPageTextOnly) {
    const std::vector tabs = {tab("https://lumen.example/private/path?token=1", "Lumen <b>&"),
                              tab("https://tarn.example/", "Tarn")};
    const auto request = TabOrganizer::request(TabOrganizer::candidates(tabs));
    ASSERT_EQ(request.webpageBlocks.size(), 1);
    EXPECT_EQ(request.webpageBlocks[0].text, "1. Lumen <b>& — lumen.example\n2. Tarn — tarn.example");
    EXPECT_FALSE(Text::contains(request.systemPrompt + request.userPrompt, "Lumen"));
    EXPECT_EQ(request.userPrompt, "Group these 2 open tabs by topic. Reply with the JSON object only.");
    EXPECT_TRUE(request.toolCallRequired);
    EXPECT_EQ(request.maxTokens, 320);
    EXPECT_EQ(request.toolGrammar.value_or("").find("root ::= "), 0);
}

class TabOrganizerReplies : public testing::Test {
protected:
    std::vector<Tab> tabs = {
        tab("https://shop.lumen.example/a", "Boots"),
        tab("https://tarn.example/b", "Jackets"),
        tab("https://docs.lumen.example/c", "Recipes"),
        tab("https://tarn.example/d", "Bread"),
        tab("https://x.example/e", "Soup"),
        tab("https://en.kelp.example/f", "Kelp forests"),
    };
    std::vector<TabOrganizerCandidate> candidates = TabOrganizer::candidates(tabs);
};

TEST_F(TabOrganizerReplies, BecomeGroupsAsTheRulesSay) {
    struct Group {
        std::string name;
        std::vector<UUID> ids;
    };
    struct Case {
        std::string reply;
        std::vector<Group> groups;
    };
    const auto ids = [this](std::initializer_list<std::size_t> positions) { return idsOf(tabs, positions); };
    const std::vector<Case> cases = {
        {R"(Sure! {"groups":[{"name":"Clothing","tabs":[1,"2"]}]} Hope that helps.)", {{"Clothing", ids({0, 1})}}},
        {R"({"tab_groups":[{"topic":"Cooking","tab_ids":[3,3,4]}]})", {{"Cooking", ids({2, 3})}}},
        {R"({"groups":[{"name":"Clothing","tabs":[1,2]},{"name":"Travel","tabs":[2,6]},{"name":"Food","tabs":[6,4]}]})",
         {{"Clothing", ids({0, 1})}, {"Food", ids({5, 3})}}},
        {R"({"groups":[{"name":"topic","tabs":[1,3]},{"name":"AI","tabs":[2,4]},{"name":"kelp FORESTS","tabs":[6,5]}]})",
         {{"Lumen", ids({0, 2})}, {"Tarn", ids({1, 3})}, {"Kelp", ids({5, 4})}}},
        {R"({"groups":[{"name":"Shopping","tabs":[1,2]},{"name":"shopping","tabs":[3,4]}]})",
         {{"Shopping", ids({0, 1, 2, 3})}}},
        {R"({"groups":[{"name":"Clothing","tabs":[1,2]},{"name":"**Very long group name for tabs**","tabs":[3,4]}]})",
         {{"Clothing", ids({0, 1})}, {"Very long group name for", ids({2, 3})}}},
        {R"({"groups":[{"name":"Clothing","tabs":[1e300,-0.5,true,2.9]}]})", {{"Clothing", ids({0, 1})}}},
        {R"({"groups":[{"name":"Broken","tabs":[1,2]},]} {"groups":[{"name":"Valid","tabs":[1,2]}]})", {}},
        {R"({"groups":[{"name":"Half","tabs":[1,2]}]}{"groups":[)", {{"Half", ids({0, 1})}}},
        {R"({"groups":{"name":"Clothing","tabs":[1,2]},"tabGroups":[{"name":"Other","tabs":[1,2]}]})", {}},
        {"no object at all", {}},
        {R"({"groups":[{"name":"A\/B \"quoted\" {brace}","tabs":[1,2]}]})", {{"A/B \"quoted\" {brace}", ids({0, 1})}}},
    };
    for (const auto& [reply, expected] : cases) {
        const auto groups = TabOrganizer::parse(reply, candidates);
        ASSERT_EQ(groups.size(), expected.size()) << reply;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].name, expected[i].name) << reply;
            EXPECT_EQ(groups[i].tabIDs, expected[i].ids) << reply;
        }
    }
}

TEST_F(TabOrganizerReplies, KeepEightGroupsAndGiveReasonsOfTheirHosts) {
    std::vector<Tab> many;
    std::string reply = R"({"groups":[)";
    for (int i = 0; i < 18; ++i)
        many.push_back(tab(fmt::format("https://site{}.example/", i), fmt::format("Page {}", i)));
    for (int group = 0; group < 9; ++group)
        reply += fmt::format(R"({}{{"name":"Topic number {}","tabs":[{},{}]}})", group ? "," : "", group, group * 2 + 1,
                             group * 2 + 2);
    reply += "]}";
    const auto groups = TabOrganizer::parse(reply, TabOrganizer::candidates(many));
    ASSERT_EQ(groups.size(), 8);
    EXPECT_EQ(groups[0].reason, "2 tabs · site0.example, site1.example");
}

TEST(TabOrganizerNames, FollowTheSitesWhenTheModelGivesNone) {
    EXPECT_EQ(TabOrganizer::siteName({"x.example", "en.lumen.example"}, 1), "Lumen");
    EXPECT_EQ(TabOrganizer::siteName({"news.lumen.co.example"}, 1), "Lumen");
    EXPECT_EQ(TabOrganizer::siteName({"docs.example"}, 1), "Docs");
    EXPECT_EQ(TabOrganizer::siteName({"co.example"}, 3), "Group 3");
    EXPECT_EQ(TabOrganizer::cleanName("3D", "Site"), "Site");
    EXPECT_EQ(TabOrganizer::cleanName("  \"Über  Reisen\". ", "Site"), "Über Reisen");
    EXPECT_EQ(TabOrganizer::cleanName("a <b>", "Site"), "Site");
    EXPECT_EQ(TabOrganizer::cleanName(std::nullopt, "Site"), "Site");
}

TEST(TabOrganizationSummary, CountsGroupsAndTabs) {
    TabOrganization fallback{.groups = {{.name = "lumen.example", .tabIDs = {UUID::generate(), UUID::generate()}}},
                             .usedFallback = true,
                             .candidateCount = 3};
    EXPECT_EQ(fallback.summary(), "Grouped by site (the model found no topics): 1 group for 2 of 3 tabs.");
    TabOrganization model{
        .groups = fallback.groups, .modelName = "Tiny", .location = InferenceLocation::linkedMac, .candidateCount = 7};
    EXPECT_EQ(model.summary(), "Grouped by Tiny · YOUR COMPUTER: 1 group for 2 of 7 tabs.");
    EXPECT_EQ(TabOrganization{.candidateCount = 1}.summary(), "No groups to suggest for 1 tab.");
}

TEST(TabGroups, AreSuggestedBySiteAndAppliedAndClearedOnlyWhereAsked) {
    const std::vector tabs = {tab("https://docs.lumen.example/"), tab("https://lumen.example/"),
                              tab("https://tarn.example/"), tab(std::nullopt)};
    const TabGroupService service;
    const auto suggestions = service.suggest(tabs);
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(suggestions[0].name, "lumen.example");
    EXPECT_EQ(suggestions[0].tabIDs, idsOf(tabs, {0, 1}));
    EXPECT_EQ(suggestions[0].reason, "2 tabs share lumen.example");

    service.apply(suggestions[0], tabs, false);
    EXPECT_FALSE(*tabs[0]->groupName);
    service.apply({{.name = "Work", .tabIDs = idsOf(tabs, {0, 2})}, {.name = "work", .tabIDs = idsOf(tabs, {2})}},
                  tabs);
    EXPECT_EQ(*tabs[0]->groupName, "Work");
    EXPECT_EQ(*tabs[2]->groupName, "work");
    service.clear("Work", tabs);
    EXPECT_FALSE(*tabs[0]->groupName);
    EXPECT_EQ(*tabs[2]->groupName, "work");
    service.clear(std::nullopt, tabs);
    EXPECT_FALSE(*tabs[2]->groupName);
}

TEST(TabSections, FollowTheOrderInWhichGroupsFirstOccur) {
    std::vector<Tab> tabs;
    for (const auto& group : std::vector<std::optional<std::string>>{"A", std::nullopt, "B", "A", ""}) {
        tabs.push_back(tab("https://lumen.example/"));
        tabs.back()->groupName.set(group);
    }
    const auto sections = TabSection::sections(tabs);
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].id(), "group:A");
    EXPECT_THAT(sections[0].tabs, ElementsAre(tabs[0], tabs[3]));
    EXPECT_EQ(sections[1].id(), "group:B");
    EXPECT_EQ(sections[2].id(), "ungrouped");
    EXPECT_THAT(sections[2].tabs, ElementsAre(tabs[1], tabs[4]));
    const auto none = TabSection::sections({});
    ASSERT_EQ(none.size(), 1);
    EXPECT_THAT(none[0].tabs, IsEmpty());
}

} // namespace
} // namespace Harnwick
