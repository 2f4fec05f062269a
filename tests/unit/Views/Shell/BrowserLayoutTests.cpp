#include "Platform/Storage/UserDefaults.h"
#include "Platform/UI/UI.h"
#include "Views/Shell/BrowserLayout.h"
#include "Views/Shell/BrowserView.h"
#include "Views/Shell/TabSidebar.h"
#include "support/TestSupport.h"

#include <adwaita.h>

namespace Harnwick {
namespace {

struct FoldCase {
    double width;
    double leadingInset;
    double trailingInset;
    double leadingPage;
};

TEST(DuoFold, LeadingPageEndsAtTheFoldAndLeavesTheSecondPageItsWidth) {
    for (const auto& [width, leading, trailing, expected] : std::vector<FoldCase>{
             {800, 0, 0, 400},   // the middle
             {900, 40, 0, 430},  // the middle of the whole display, insets included
             {500, 0, 0, 220},   // too narrow for two: the second page keeps its 280
             {600, 0, 400, 320}, // a fold far to the right still leaves 280 on its right
             {700, 500, 0, 280}, // and far to the left keeps the first page at 280
         })
        EXPECT_EQ(DuoFold::leadingPageWidth(width, leading, trailing), expected) << width << " " << leading;
}

TEST(DuoDisplay, ADesktopWindowNeverHasTwoPages) {
    using enum SizeClass;
    for (const auto horizontal : {std::optional(compact), std::optional(regular), std::optional<SizeClass>()})
        for (const auto vertical : {std::optional(compact), std::optional(regular), std::optional<SizeClass>()})
            EXPECT_FALSE(DuoDisplay::isInnerDisplay(horizontal, vertical));
    EXPECT_TRUE(DuoDisplay::isInnerDisplay(regular, regular, true));
    EXPECT_FALSE(DuoDisplay::isInnerDisplay(regular, compact, true));
}

TEST(BrowserLayout, AssistantStandsBesideAWidePageAndCoversANarrowOne) {
    EXPECT_EQ(BrowserLayout::assistantPanelWidth(760), 342);
    EXPECT_EQ(BrowserLayout::assistantPanelWidth(759), 0);
    EXPECT_EQ(BrowserLayout::assistantPanelWidth(1200), 420);
    // Before the first layout the width is 0, which is no reason to move anything.
    EXPECT_FALSE(BrowserLayout::isCompact(0));
    EXPECT_TRUE(BrowserLayout::isCompact(500));
    EXPECT_FALSE(BrowserLayout::isCompact(1280));
}

TabManager::Tab tabAt(const std::string& title, const std::optional<std::string>& address) {
    auto tab = std::make_shared<BrowserTab>();
    tab->title.set(title);
    tab->url.set(address ? URL::parse(*address) : std::nullopt);
    return tab;
}

TEST(TabSidebar, SearchMatchesTitleAddressAndHostIgnoringCaseAndAccents) {
    const std::vector tabs{tabAt("Café de Flore", "https://flore.example/menu"),
                           tabAt("Weather", "https://meteo.example/paris?day=1"), tabAt("New Tab", std::nullopt)};
    const auto titles = [&](std::string_view query) {
        std::vector<std::string> found;
        for (const auto& tab : matchingTabs(tabs, query))
            found.push_back(*tab->title);
        return found;
    };
    using Titles = std::vector<std::string>;
    EXPECT_EQ(titles("   "), (Titles{"Café de Flore", "Weather", "New Tab"}));
    EXPECT_EQ(titles("CAFE"), (Titles{"Café de Flore"}));
    EXPECT_EQ(titles(" meteo.EXAMPLE "), (Titles{"Weather"}));
    EXPECT_EQ(titles("day=1"), (Titles{"Weather"}));
    EXPECT_EQ(titles("nothing like it"), Titles{});
}

} // namespace
} // namespace Harnwick

namespace Harnwick {
namespace {

TEST(DuoBrowserLayout, TheSecondPageFollowsTheAssistant) {
    adw_init();
    UserDefaults defaults;
    ProcessStore process(defaults);
    AppEnvironment env(process);
    env.showAssistant.set(true);
    // The fold test is handed in as true here, as no desktop makes it.
    const auto layout =
        DuoBrowserLayout(env, [] { return UI::Label("Browser"); }, [] { return UI::Label("Assistant"); });
    flushEffects();
    EXPECT_EQ(*env.duoCompanion, DuoCompanion::assistant);
    EXPECT_TRUE(*env.duoInnerDisplay);

    // Closing the assistant leaves the tabs where they are, and closes only a page that shows the assistant.
    env.duoCompanion.set(DuoCompanion::tabs);
    env.showAssistant.set(false);
    flushEffects();
    EXPECT_EQ(*env.duoCompanion, DuoCompanion::tabs);
    env.showAssistant.set(true);
    flushEffects();
    EXPECT_EQ(*env.duoCompanion, DuoCompanion::assistant);
    env.showAssistant.set(false);
    flushEffects();
    EXPECT_EQ(*env.duoCompanion, DuoCompanion::none);
}

TEST(DuoBrowserLayout, ADesktopWindowIsNeverLaidOutAsTwoPages) {
    EXPECT_FALSE(BrowserParts().isInnerDisplay());
}

} // namespace
} // namespace Harnwick
