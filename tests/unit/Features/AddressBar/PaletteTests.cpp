#include "Features/AddressBar/AddressChoice.h"
#include "Features/AddressBar/CommandPaletteModel.h"
#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

std::vector<PaletteCommand> commandTable() {
    const auto command = [](const char* title, std::vector<std::string> keywords = {}) {
        return PaletteCommand{title, Symbol("plus"), std::move(keywords), [] {}};
    };
    return {command("New Tab", {"open"}),
            command("New Private Tab", {"incognito"}),
            command("Ask AI", {"assistant", "chat"}),
            command("Organize Tabs", {"group", "ai"}),
            command("Print", {"pdf"}),
            command("Close Tab"),
            command("Reopen Closed Tab", {"recently closed", "restore"}),
            command("Recently Closed"),
            command("Settings", {"preferences", "ai"}),
            command("History")};
}

std::vector<std::string> idsFor(std::string_view query, const std::vector<PaletteTabRef>& tabs = {},
                                const std::vector<PaletteLink>& bookmarks = {},
                                const std::vector<PaletteLink>& history = {}) {
    return mapped(CommandPaletteModel::items(query, tabs, bookmarks, history, commandTable(), true), &PaletteItem::id);
}

TEST(CommandPaletteModel, FindsCommandsByWordsAndRanksThemByTitle) {
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"new tab", {"ask:new tab", "cmd:New Tab", "cmd:New Private Tab", "search:new tab"}},
        {"close", {"ask:close", "cmd:Close Tab", "cmd:Reopen Closed Tab", "cmd:Recently Closed", "search:close"}},
        {"ai", {"cmd:Ask AI", "cmd:Organize Tabs", "cmd:Settings", "search:ai"}},
        {"PDF", {"ask:PDF", "cmd:Print", "search:PDF"}},
        {"tab new", {"ask:tab new", "cmd:New Tab", "cmd:New Private Tab", "search:tab new"}},
        {"zzz", {"ask:zzz", "search:zzz"}},
    };
    for (const auto& [query, expected] : rows)
        EXPECT_EQ(idsFor(query), expected) << query;
}

TEST(CommandPaletteModel, EmptyQueryListsOtherTabsThenTheFirstEightCommands) {
    const UUID selected = UUID::generate();
    const UUID other = UUID::generate();
    const std::vector<PaletteTabRef> tabs{{selected, "Here", URL("https://here.example/"), false, true},
                                          {other, "", std::nullopt, false, false}};
    const auto items = CommandPaletteModel::items("  \n", tabs, {}, {}, commandTable(), true);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].id, "tab:" + other.string());
    EXPECT_EQ(items[0].title, "New Tab");
    EXPECT_EQ(items[0].subtitle, std::nullopt);
    EXPECT_EQ(items[8].id, "cmd:Recently Closed");
}

TEST(CommandPaletteModel, AnAddressOpensFirstAndOffersNoSearch) {
    EXPECT_EQ(idsFor("example.org"), std::vector<std::string>{"open:https://example.org"});
    const auto items = CommandPaletteModel::items("example.org", {}, {}, {}, {}, true);
    EXPECT_EQ(items[0].title, "Open example.org");
    EXPECT_EQ(items[0].section, PaletteSection::search);
    EXPECT_TRUE(CommandPaletteModel::items("4111 1111 1111 1111", {}, {}, {}, commandTable(), true).empty());
}

TEST(CommandPaletteModel, AsksOnlyFromThreeCharactersAndWhenTheAssistantIsThere) {
    EXPECT_EQ(idsFor("zz"), std::vector<std::string>{"search:zz"});
    EXPECT_EQ(idsFor("zzz").front(), "ask:zzz");
    EXPECT_EQ(mapped(CommandPaletteModel::items("zzz", {}, {}, {}, {}, false), &PaletteItem::id),
              std::vector<std::string>{"search:zzz"});
}

TEST(CommandPaletteModel, ABookmarkHidesAVisitToTheSameAddressAndTabsAreMatchedByHost) {
    const URL shared("https://tide.example/");
    const std::vector<PaletteLink> bookmarks{{"Tides", shared}, {"Tides again", shared}};
    std::vector<PaletteLink> history{{"tide.example", shared}, {"", URL("https://tide.example/harbour")}};
    for (int index = 0; index < 8; ++index)
        history.push_back({"Tide " + std::to_string(index), URL("https://tide" + std::to_string(index) + ".example/")});
    const UUID privateTab = UUID::generate();
    const std::vector<PaletteTabRef> tabs{{privateTab, "Harbour", URL("https://tide.example/"), true, false}};

    const auto items = CommandPaletteModel::items("tide", tabs, bookmarks, history, {}, false);
    const auto ids = mapped(items, &PaletteItem::id);
    ASSERT_EQ(ids.size(), 9u);
    EXPECT_EQ(ids[0], "tab:" + privateTab.string());
    EXPECT_EQ(items[0].subtitle, "Private tab");
    EXPECT_EQ(ids[1], "bookmarks:https://tide.example/");
    EXPECT_EQ(ids[2], "history:https://tide.example/harbour");
    EXPECT_EQ(items[2].title, "tide.example");
    EXPECT_EQ(ids[7], "history:https://tide4.example/");
    EXPECT_EQ(ids[8], "search:tide");
}

TEST(AddressChoice, OrdersTheRowsByWhatTheTextSeemsToBe) {
    using enum AddressChoice::Kind;
    EXPECT_TRUE(AddressChoice::rows("ab").empty());
    EXPECT_TRUE(AddressChoice::rows("example.org").empty());
    EXPECT_TRUE(AddressChoice::rows("4111 1111 1111 1111").empty());
    EXPECT_EQ(AddressChoice::rows(" quasar images "),
              (std::vector<AddressChoice>{{search, "Search the web"}, {ask, "Ask on-device AI about this page"}}));
    EXPECT_EQ(AddressChoice::rows("what is a quasar"),
              (std::vector<AddressChoice>{{ask, "Ask on-device AI"}, {search, "Search the web instead"}}));
}

} // namespace
} // namespace Harnwick
