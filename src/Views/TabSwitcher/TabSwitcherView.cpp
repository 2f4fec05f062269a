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
#include "Views/TabSwitcher/TabPreviewCard.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

using Tab = TabManager::Tab;

View Card(AppEnvironment& env, const Tab& tab, const Binding<std::set<UUID>>& marked) {
    auto& tabs = env.tabs;
    // Each action may take the card away, so it runs after the click or the menu has let go of it.
    const auto later = [](Action action) { return [action] { MainLoop::post(action); }; };
    return TabPreviewCard(
        tab, [&tabs, tab] { return tabs.selectedTab() == tab; },
        [marked, id = tab->id] { return marked().contains(id); },
        [&tabs, tab] { return tab->url->has_value() && tabs.duplicateTitles().contains(*tab->title); },
        {.open =
             [&tabs, tab] {
                 tabs.select(tab);
                 dismiss();
             },
         .close = later([&tabs, tab] { tabs.close(tab); }),
         .pin = later([&tabs, tab] { tabs.togglePin(tab); }),
         .duplicate = later([&tabs, tab] { tabs.newTab(tab->isPrivate, *tab->url); }),
         .toggleCompare =
             [marked, id = tab->id] {
                 auto ids = marked();
                 if (!ids.erase(id))
                     ids.insert(id);
                 marked.set(std::move(ids));
             }});
}

} // namespace

View TabSwitcherView(AppEnvironment& env) {
    useStyleSheet(Resources::TabSwitcher_css());
    auto& tabs = env.tabs;
    const auto query = makeState<std::string>(*env.tabSearchPrefill);
    const auto filtered = [&tabs, query] { return OpenTabSearchService::matches(query(), tabs.visibleTabs()); };

    // Closed tabs stay marked, and count, until the overview closes.
    const auto marked = makeState<std::set<UUID>>();
    const auto sections = Dynamic([&env, &tabs, filtered, marked] {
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
                cards.push_back(Card(env, tab, marked));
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
    const auto ask = [&env, marked](bool summarize) {
        return [&env, marked, summarize] { env.askAboutTabs(marked(), summarize); };
    };
    const auto bar =
        HStack(12, {Button("Summarize selected", ask(true)).enabled([marked] { return !marked().empty(); }), Spacer(),
                    Button("Compare selected", ask(false)).enabled([marked] { return marked().size() >= 2; })})
            .margin(8, 12)
            .style("tab-grid-bar");
    return VStack(6,
                  {SearchField("Search tabs", query).margin({6, 12, 0, 12}),
                   Overlay(content, {VStack(0, {empty}).centered().visible([filtered] { return filtered().empty(); })})
                       .expand(),
                   bar})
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
