#include "Views/Shell/BrowserView.h"

#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/UI/UI.h"
#include "Views/AddressBar/AddressBarView.h"
#include "Views/AddressBar/CommandPaletteView.h"
#include "Views/Home/NewTabPage.h"
#include "Views/Library/LibraryViews.h"
#include "Views/Reader/ReaderModeView.h"
#include "Views/Search/VeltroseSearchSettingsView.h"
#include "Views/Search/VeltroseSearchView.h"
#include "Views/Selection/SelectionAskBar.h"
#include "Views/Shared/Appearance.h"

namespace Harnwick {

using namespace UI;

namespace {

using Tab = TabManager::Tab;

enum class PageKind { start, results, web, reader };

PageKind kindOf(const BrowserTab& tab) {
    if (*tab.showsReader && *tab.extractedContent && !tab.isHome())
        return PageKind::reader;
    return tab.isHome() ? PageKind::start : tab.showsResults() ? PageKind::results : PageKind::web;
}

std::string addressOf(const BrowserTab& tab) {
    const auto& url = tab.url.get();
    return url ? VeltroseSearchURL::query(*url).value_or(url->string()) : "";
}

View Header(TabManager& tabs, const View& address, Menu menu) {
    const auto back = IconButton("Back", Symbol("chevron.left"), [&] { tabs.goBack(); });
    const auto forward = IconButton("Forward", Symbol("chevron.right"), [&] { tabs.goForward(); });
    const auto reload = IconButton("Reload", Symbol("arrow.clockwise"), [&] { tabs.reload(); });
    return HeaderBar({
        .leading = {back.enabled([&] { return *tabs.selectedTab()->canGoBack; }),
                    forward.enabled([&] { return *tabs.selectedTab()->canGoForward; }),
                    reload.enabled([&] { return !tabs.selectedTab()->isHome(); })},
        .center = address.expandWidth().maximumWidth(640),
        .trailing = {IconButton("New Tab", Symbol("plus"), [&] { tabs.newTab(); }),
                     PrimaryMenuButton("Main menu", Symbol("line.3.horizontal"), [menu] { return menu; })},
    });
}

View TabRow(TabManager& tabs, const Tab& tab) {
    const auto title = [tab] { return *tab->title; };
    const auto label =
        HStack(8, {Icon(tab->isPrivate ? Symbol("eyeglasses") : Symbol("globe")), Label(title, {.lines = 1})});
    return HStack(0, {CustomButton(title, label, [&tabs, tab] { tabs.select(tab); }).expandWidth(),
                      IconButton("Close Tab", Symbol("xmark"), [&tabs, tab] { tabs.close(tab); })})
        .styleIf("card", [&tabs, tab] { return tabs.selectedTab() == tab; });
}

View TabList(TabManager& tabs) {
    const auto rows = ForEach([&] { return tabs.visibleTabs(); }, [&](const Tab& tab) { return TabRow(tabs, tab); });
    return Scroll(VStack(2, {rows}).margin(6)).width(220).expandWidth(false);
}

View Banner(LiveText text, const std::string& actionTitle, Action action) {
    return HStack(12, {ErrorText(text).expandWidth(), Button(actionTitle, std::move(action))})
        .margin(8, 12)
        .visible([text] { return !text().empty(); });
}

View Banners(TabManager& tabs) {
    const auto popup = [&] {
        return *tabs.selectedTab()->lastPopupBlocked ? "Popup blocked. window.open without a click is not opened." : "";
    };
    return VStack(
        0, {
               Banner([&] { return tabs.selectedTab()->lastError->value_or(""); }, "Retry", [&] { tabs.reload(); }),
               Banner(popup, "OK", [&] { tabs.selectedTab()->lastPopupBlocked.set(false); }),
           });
}

Alert sensitiveInputNotice() {
    return {"Sensitive input kept on this device",
            "This looks like a card number or an address containing credentials. Nothing was sent to search or AI. "
            "Enter payment details on the merchant’s checkout page."};
}

View ResultsPage(AppEnvironment& env, const Tab& tab) {
    const bool isPrivate = tab->isPrivate || *env.tabs.isPrivateWindow;
    const auto openInNewTab = [&env, isPrivate](const URL& url) { env.tabs.newTab(isPrivate, url); };
    const auto showSettings = [&env, openInNewTab] {
        showSheet(VeltroseSearchSettingsView(env.settings, env.veltroseSearch.preferences, openInNewTab));
    };
    return VeltroseSearchView(env.veltroseSearch, {.tabID = tab->id,
                                                   .isPrivate = isPrivate,
                                                   .url = [tab] { return tab->url->value_or(URL()); },
                                                   .load = [&env, tab](const URL& url) { env.tabs.load(url, tab); },
                                                   .openInNewTab = openInNewTab,
                                                   .focusAddressBar = [&env] { env.focusAddressBar.set(true); },
                                                   .showSettings = showSettings});
}

View Page(AppEnvironment& env, const Tab& tab, PageKind kind) {
    if (kind == PageKind::results)
        return ResultsPage(env, tab);
    if (kind == PageKind::start)
        return NewTabPage(env).expand();
    if (kind == PageKind::reader)
        return ReaderModeView(**tab->extractedContent, env.settings).expand();
    return VStack(0, {View(env.tabs.show(*tab).widget())}).expand().onAppear([&env, tab] {
        if (auto* view = env.tabs.view(*tab))
            view->focus();
    });
}

/// Adds the commands of the tabs to the window's own.
Menu withTabCommands(TabManager& tabs, Window& window, Menu menu) {
    const Menu commands{
        {.title = "New Tab", .action = [&] { tabs.newTab(); }, .shortcut = "<Control>t"},
        {.title = "New Private Tab", .action = [&] { tabs.newTab(true); }, .shortcut = "<Control><Shift>n"},
        {.title = "Close Tab", .action = [&] { tabs.close(tabs.selectedTab()); }, .shortcut = "<Control>w"},
    };
    for (const auto& command : commands)
        window.view().shortcut(command.shortcut, command.action);
    menu.insert(menu.begin(), commands.begin(), commands.end());
    return menu;
}

} // namespace

View BrowserView(AppEnvironment& env, Window& window, Menu menu) {
    auto& tabs = env.tabs;
    tabs.bindings.onCopyLink = [](const URL& link) { Desktop::copyLink(link); };

    // Before any page is shown, so that a restored tab is not loaded only to be covered.
    auto openRequested =
        observe([&] { return *env.requestedURL; },
                [&](const std::optional<URL>& url) {
                    if (url && url->isWeb())
                        tabs.load(*url, tabs.selectedTab()->isHome() ? tabs.selectedTab() : tabs.newTab());
                    env.requestedURL.set(std::nullopt);
                });

    const Binding<std::string> text(env.addressText);
    const auto address = AddressBarView(env);
    const auto page = Switch([&] { return std::pair(tabs.selectedTab(), kindOf(*tabs.selectedTab())); },
                             [&env](const auto& shown) { return Page(env, shown.first, shown.second); });
    const auto hasChrome = [&] { return !*tabs.selectedTab()->isFullScreen; };
    const auto sidebar = HStack(0, {TabList(tabs), Divider()}).visible([&tabs, hasChrome] {
        return hasChrome() && (tabs.tabs().size() > 1 || tabs.selectedTab()->isPrivate);
    });
    const auto addressState = [&] {
        return std::tuple(tabs.selectedTab(), addressOf(*tabs.selectedTab()), *tabs.showSensitiveAddressNotice);
    };
    const auto windowTitle = [&] { return tabs.selectedTab()->isHome() ? "Harnwick" : *tabs.selectedTab()->title; };
    const auto externalLink = [&env] {
        const auto url = *env.pendingExternalURL;
        return Alert{"Open in another app?",
                     url->string(),
                     {{.title = "Cancel", .role = AlertButton::Role::cancel},
                      {.title = "Open", .action = [url] { Desktop::openExternally(*url); }}}};
    };

    const auto selection =
        Switch([&] { return tabs.selectedTab()->selectedText->value_or(""); },
               [&env](const std::string& text) { return text.empty() ? View() : SelectionAskBar(env, text); });
    const auto content = Overlay(VStack(0, {Banners(tabs), page, selection}).expand(),
                                 {AddressSuggestionList(env).maximumWidth(680).align(Align::center, Align::start)});
    const auto body =
        VStack(0, {Header(tabs, address, withTabCommands(tabs, window, std::move(menu))).visible(hasChrome),
                   HStack(0, {sidebar, content.expand()}).expand()});
    return withLibrarySheets(env, CommandPaletteOverlay(env, body))
        .keep(std::move(openRequested))
        .keep(observe(addressState, [text](const auto& state) { text.set(std::get<std::string>(state)); }))
        .keep(observe(windowTitle, [&](const std::string& title) { window.setTitle(title); }))
        .alert(isPresent(env.pendingExternalURL), externalLink)
        .alert(tabs.showSensitiveAddressNotice, sensitiveInputNotice)
        .shortcut("<Control>l", [&env] { env.focusAddressBar.set(true); })
        .shortcut("<Control>k", [&env] { env.perform(AppCommand::commandPalette); });
}

} // namespace Harnwick
