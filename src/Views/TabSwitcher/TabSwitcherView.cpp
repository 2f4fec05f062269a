#include "Views/TabSwitcher/TabSwitcherView.h"

#include "Features/Organisation/TabSection.h"
#include "Features/Tabs/AddressSuggestions.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Platform/Web/WebView.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/TabSwitcher/Resources.h"
#include "Views/TabSwitcher/TabOrganizerPanel.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

using Tab = TabManager::Tab;

constexpr int cardWidth = 220;

View Card(AppEnvironment& env, const Tab& tab) {
    auto& tabs = env.tabs;
    const auto title = [tab] { return *tab->title; };
    const auto host = [tab] { return tab->isPrivate ? std::string("Private tab") : tab->host(); };
    const auto preview = Picture(
        [tab] {
            const auto& jpeg = tab->previewJPEG.get();
            return jpeg ? std::string(asStringView(*jpeg)) : std::string();
        },
        {cardWidth, 118});
    const auto initial =
        Label([tab] { return Text::uppercased(Text::prefix(tab->host().empty() ? *tab->title : tab->host(), 1)); },
              {.isCentered = true})
            .style("initial")
            .centered()
            .visible([tab] { return !tab->previewJPEG.get(); });
    const auto top = Overlay(VStack(0, {}).style("preview").width(cardWidth), {preview, initial}).clipped();
    const auto lines = VStack(2, {Label(title, {.lines = 1}), Footnote(host, {.lines = 1})});
    const auto pinned = Icon(Symbol("pin.fill"), 12).style("dim-label").visible([tab] { return *tab->isPinned; });
    const auto close = [&tabs, tab] {
        // The card goes with its tab.
        MainLoop::post([&tabs, tab] { tabs.close(tab); });
    };
    const auto captionRow =
        HStack(6, {tab->isPrivate ? Icon(Symbol("eyeglasses"), 14).style("private-mark") : View(), lines.expandWidth(),
                   pinned, IconButton("Close Tab", Symbol("xmark"), close).style("flat").spokenAs([tab] {
                       return "Close " + *tab->title;
                   })})
            .style("caption-row");
    const auto open = [&env, tab] {
        env.tabs.select(tab);
        dismiss();
    };
    const auto card = CustomButton(title, VStack(0, {top, captionRow}), open)
                          .style("tab-card")
                          .clipped()
                          .width(cardWidth)
                          .contextMenu([&tabs, tab, close] {
                              return Menu{{.title = *tab->isPinned ? "Unpin Tab" : "Pin Tab",
                                           .action = [&tabs, tab] { tabs.togglePin(tab); }},
                                          {.title = "Duplicate Tab",
                                           .action = [&tabs, tab] { tabs.newTab(tab->isPrivate, *tab->url); }},
                                          {.title = "Close Tab", .action = close}};
                          });
    // The ring of the selected tab stands outside the card, which clips what it holds to its corners.
    return VStack(0, {card}).style("tab-card-frame").styleIf("current", [&tabs, tab] {
        return tabs.selectedTab() == tab;
    });
}

} // namespace

View TabSwitcherView(AppEnvironment& env) {
    useStyleSheet(Resources::TabSwitcher_css());
    auto& tabs = env.tabs;
    const auto query = makeState<std::string>(*env.tabSearchPrefill);
    const auto filtered = [&tabs, query] { return OpenTabSearchService::matches(query(), tabs.visibleTabs()); };

    const auto sections = Dynamic([&env, &tabs, filtered] {
        const auto found = TabSection::sections(filtered());
        std::vector<View> views;
        for (const auto& section : found) {
            if (section.name || found.size() > 1) {
                const auto name = section.name.value_or("Other tabs");
                auto header = HStack(8, {Label(name, {.lines = 1}).style("tab-section-title"),
                                         Footnote(fmt::format("{}", section.tabs.size())), Spacer()});
                if (section.name)
                    header = HStack(8, {header.expandWidth(), Button("Ungroup", [&tabs, name] {
                                                                  for (const auto& tab : tabs.tabs())
                                                                      if (*tab->groupName == name)
                                                                          tab->groupName.set(std::nullopt);
                                                                  tabs.persist();
                                                              }).style("flat caption")});
                views.push_back(
                    header.spokenAs(fmt::format("{}, {}", name, Text::counted(section.tabs.size(), "tab", "tabs")))
                        .margin({4, 0, 0, 0}));
            }
            std::vector<View> cards;
            for (const auto& tab : section.tabs)
                cards.push_back(Card(env, tab));
            views.push_back(Grid(14, 6, {cards}));
        }
        return views;
    });
    const auto empty = Switch([query] { return Text::trim(query()).empty(); },
                              [query](bool noQuery) {
                                  if (noQuery)
                                      return EmptyState(Symbol("square.on.square"), "No Tabs",
                                                        "Open a page, then search by title or site.");
                                  return EmptyState(Symbol("magnifyingglass"), "No Results",
                                                    [query] { return fmt::format("No tab matches “{}”.", query()); });
                              });
    const auto organizer = std::make_shared<TabOrganizerPanel>(env);
    const auto content = Scroll(VStack(14, {organizer->body(), sections}).margin(16)).expand();
    const auto organize = MenuButton("Organize Tabs", Symbol("square.grid.2x2"), [organizer] {
                              return organizer->menu();
                          }).identifier("tabs.organize");
    const auto newTab = IconButton("New Tab", Symbol("plus"), [&tabs] {
        tabs.newTab();
        dismiss();
    });
    return VStack(6,
                  {SearchField("Search tabs", query).margin({6, 12, 0, 12}),
                   Overlay(content, {VStack(0, {empty}).centered().visible([filtered] { return filtered().empty(); })})
                       .expand()})
        .style("tab-grid-page")
        .title([&tabs] { return *tabs.isPrivateWindow ? "Private Tabs" : "Tabs"; })
        .toolbar({DoneButton()}, {newTab, organize})
        .keep(organizer)
        .task([&tabs]() -> Task<> { co_await tabs.captureVisiblePreviews(); })
        .task([&env, organizer]() -> Task<> {
            // The palette's and the menu's command asks for a run as the switcher appears.
            if (!*env.organizeTabsRequested)
                co_return;
            env.organizeTabsRequested.set(false);
            co_await organizer->organize();
        });
}

View OpenTabSearchView(AppEnvironment& env) {
    auto& tabs = env.tabs;
    const auto query = makeState<std::string>();
    const auto rows = [&tabs, query] { return OpenTabSearchService::matches(query(), tabs.visibleTabs()); };
    const auto build = [](const Tab& tab) {
        return Row(
            [tab] { return *tab->title; },
            {.subtitle = [tab] { return tab->url->has_value() ? (*tab->url)->string() : std::string("New Tab"); },
             .symbol = tab->isPrivate ? Symbol("eyeglasses") : Symbol("globe"),
             .lines = 1});
    };
    const auto choose = [&env](const Tab& tab) {
        env.tabs.select(tab);
        env.showSettings.set(false);
        env.showTabs.set(false);
    };
    return VStack(6,
                  {SearchField("Search tabs", query).margin({6, 12, 0, 12}),
                   FeatureStatusBanner("p4.tabSearch").margin(6, 12), List("Open tabs", rows, build, choose).expand()})
        .title("Search Tabs");
}

} // namespace Harnwick
