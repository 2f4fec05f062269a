#include "Views/Shell/TabSidebar.h"

#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

using Tab = TabManager::Tab;

std::string encoded(const std::optional<Bytes>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string();
}

Symbol symbolOf(const BrowserTab& tab) {
    return *tab.isPinned ? Symbol("pin.fill") : tab.isPrivate ? Symbol("eyeglasses") : Symbol("globe");
}

/// The site's icon where the page has one, else a symbol for the tab's kind.
View TabIcon(const Tab& tab) {
    const auto favicon = [tab] { return *tab->isPinned || tab->isPrivate ? "" : encoded(*tab->faviconData); };
    return Overlay(Icon([tab] { return symbolOf(*tab); }).visible([favicon] { return favicon().empty(); }),
                   {Picture(favicon, {16, 16}).visible([favicon] { return !favicon().empty(); })})
        .align(Align::center, Align::center);
}

std::vector<MenuItem> tabMenu(TabManager& tabs, const Tab& tab) {
    // Each action may take the row away, so it runs after the menu has let go of it.
    const auto later = [](Action action) { return [action] { MainLoop::post(action); }; };
    return {
        {.title = tr(*tab->isPinned ? "Unpin" : "Pin"), .action = later([&tabs, tab] { tabs.togglePin(tab); })},
        {.title = tr("Duplicate"), .action = later([&tabs, tab] { tabs.newTab(tab->isPrivate, *tab->url); })},
        {.title = tr("Close"), .action = later([&tabs, tab] { tabs.close(tab); })},
    };
}

View TabRow(TabManager& tabs, const Tab& tab, const Action& chosen) {
    // The start page's title is the program's own text; a page's is the page's.
    const auto title = [tab] { return tab->isHome() && *tab->title == "New Tab" ? tr("New Tab") : *tab->title; };
    const auto isDuplicate = [&tabs, tab] {
        return tab->url->has_value() && tabs.duplicateTitles().contains(*tab->title);
    };
    const auto preview = [tab] { return encoded(*tab->previewJPEG); };
    // Only a picture of the page itself: a frame that waits for one would stand empty beside the site's icon.
    const auto thumbnail =
        Picture(preview, {44, 56}).style("tab-thumbnail").clipped().visible([preview] { return !preview().empty(); });
    const auto text =
        // Two lines, as high as the picture beside them, so that a title says more than its first word or two.
        VStack(2, {Label(title, {.lines = 2}), Footnote([isDuplicate] {
                                                   return isDuplicate() ? tr("Duplicate title") : "";
                                               }).style("duplicate-title")})
            .align(Align::fill, Align::center)
            .expandWidth();
    const auto content = HStack(10, {thumbnail, TabIcon(tab), text});
    const auto select = [&tabs, tab, chosen] {
        tabs.select(tab);
        if (chosen)
            chosen();
    };
    const auto isSelected = [&tabs, tab] { return tabs.selectedTab() == tab; };
    // Each close button names its tab: a list of "Close Tab" would not say which one goes.
    const auto close = IconButton([title] { return tr("Close {}", title()); }, Symbol("xmark"),
                                  [&tabs, tab] { MainLoop::post([&tabs, tab] { tabs.close(tab); }); })
                           .style("circular tab-close");
    return HStack(0, {CustomButton(title, content, select).expandWidth().style("tab-button").spokenSelected(isSelected),
                      close})
        .style("tab-row")
        .styleIf("selected", isSelected)
        // The selected tab stays in sight, also the last one at the foot of a long list.
        .scrollsIntoView(isSelected)
        .onMiddleClick([&tabs, tab] { MainLoop::post([&tabs, tab] { tabs.close(tab); }); })
        .contextMenu([&tabs, tab] { return tabMenu(tabs, tab); });
}

} // namespace

std::vector<Tab> matchingTabs(const std::vector<Tab>& tabs, std::string_view query) {
    const auto wanted = Text::trim(query);
    if (wanted.empty())
        return tabs;
    std::vector<Tab> found;
    for (const auto& tab : tabs) {
        const auto& url = *tab->url;
        const auto address = url ? url->string() : std::string();
        const auto host = url ? url->host() : std::string();
        if (Text::containsIgnoringCaseAndAccents(*tab->title, wanted) ||
            Text::containsIgnoringCaseAndAccents(address, wanted) || Text::containsIgnoringCaseAndAccents(host, wanted))
            found.push_back(tab);
    }
    return found;
}

View TabSidebar(AppEnvironment& env, Action chosen) {
    auto& tabs = env.tabs;
    const auto query = makeState<std::string>();
    const auto shown = [&tabs, query] { return matchingTabs(tabs.visibleTabs(), query()); };
    const auto rows = ForEach(shown, [&tabs, chosen](const Tab& tab) { return TabRow(tabs, tab, chosen); });
    const auto empty =
        Footnote([shown, query] { return shown().empty() && !query().empty() ? tr("No tabs match") : ""; },
                 {.isCentered = true})
            .margin(12);
    return VStack(0, {SearchField(tr("Search tabs"), query).margin(6, 8),
                      Scroll(VStack(2, {rows, empty}).margin({0, 6, 6, 6})).expandHeight()})
        .task([&tabs]() -> Task<> { co_await tabs.captureVisiblePreviews(); })
        .keep(onChange([&tabs] { return std::pair(tabs.selectedTab(), *tabs.selectedTab()->isLoading); },
                       [&tabs, tasks = makeTasks()](const auto& shown) {
                           // A page that has just loaded gets its picture now rather than when the list opens again.
                           if (!shown.second)
                               tasks->spawn([&tabs]() -> Task<> { co_await tabs.captureVisiblePreviews(); });
                       }));
}

} // namespace Harnwick
