#include "Views/Shell/BrowserCommands.h"

#include "Features/SiteData/CookieControlService.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

constexpr std::array pageZooms = {0.75, 1.0, 1.25, 1.5, 2.0};

/// The first of the alternatives, as a menu shows it.
std::string shownKeys(const std::string& keys) {
    return keys.substr(0, keys.find('|'));
}

const CommandKeys& keysOf(AppCommand command) {
    const auto& all = commandShortcuts();
    return *std::ranges::find(all, command, &CommandKeys::command);
}

MenuItem item(AppEnvironment& env, AppCommand command, bool isEnabled = true) {
    const auto& entry = keysOf(command);
    return {.title = tr(entry.title),
            .action = [&env, command] { env.perform(command); },
            .shortcut = shownKeys(entry.keys),
            .isEnabled = isEnabled};
}

/// A command that the menu offers without a shortcut.
MenuItem plainItem(AppEnvironment& env, AppCommand command, std::string title) {
    return {.title = tr(title), .action = [&env, command] { env.perform(command); }};
}

std::string cookieResult(std::size_t count, const std::string& host) {
    if (count == 0)
        return tr("{} had no cookies stored.", host);
    return tr(Plural{"Removed {} cookie for {}.", "Removed {} cookies for {}.", static_cast<std::int64_t>(count)},
              count, host);
}

Task<> clearCookies(std::string host, WebsiteDataStore store, MenuState& state) {
    const auto count = co_await CookieControlService::clearCookies(host, store);
    state.cookieResult.set(cookieResult(count, host));
}

/// The live page's store. Without one, a private page's cookies are out of reach, and the persistent store
/// must not be touched in its place.
std::optional<WebsiteDataStore> cookieStoreOf(AppEnvironment& env, const BrowserTab& tab) {
    if (const auto* page = env.tabs.view(tab))
        return page->dataStore();
    if (tab.isPrivate || *env.tabs.isPrivateWindow)
        return std::nullopt;
    return WebsiteDataStore::persistent();
}

Menu zoomMenu(AppEnvironment& env) {
    Menu factors;
    for (const double factor : pageZooms)
        factors.push_back({.title = fmt::format("{:.0f}%", factor * 100), .action = [&env, factor] {
                               if (const auto tab = env.tabs.selectedTab(); tab && !tab->isHome())
                                   env.tabs.setZoom(factor, *tab);
                           }});
    return {item(env, AppCommand::zoomIn), item(env, AppCommand::zoomOut), item(env, AppCommand::zoomReset),
            MenuSection(std::move(factors))};
}

Menu pageMenu(AppEnvironment& env, MenuState& state) {
    using enum AppCommand;
    const auto tab = env.tabs.selectedTab();
    const bool hasAddress = tab && tab->url->has_value();
    const bool hasView = env.tabs.view(*tab) != nullptr;
    const bool isBookmarked = hasAddress && env.bookmarks.isBookmarked(**tab->url);
    auto bookmark = item(env, bookmarkPage, hasAddress);
    bookmark.title = isBookmarked ? tr("Remove Bookmark") : tr(Context{"command"}, "Bookmark");
    const auto host = hasAddress ? (*tab->url)->host() : "";
    const auto store = host.empty() ? std::nullopt : cookieStoreOf(env, *tab);
    MenuItem cookies{.title = tr("Clear Cookies for This Site"), .isEnabled = store.has_value()};
    if (store)
        cookies.action = [&state, host, store = *store] { state.tasks.spawn(clearCookies(host, store, state)); };
    return {
        MenuSection({item(env, reload, hasAddress), item(env, hardReload, hasAddress), item(env, stopLoading),
                     item(env, back, *tab->canGoBack), item(env, forward, *tab->canGoForward)}),
        MenuSection({item(env, toggleReader, hasAddress), Submenu(tr("Zoom"), zoomMenu(env))}),
        MenuSection({item(env, focusAddress), bookmark, item(env, copyURL, hasAddress), cookies}),
        MenuSection({item(env, printPage, hasView),
                     {.title = tr("Save as PDF"), .action = [&env] { env.savePageAsPDF(); }, .isEnabled = hasView},
                     {.title = tr("Save Video"), .action = [&env] { env.saveVideo(); }, .isEnabled = hasView}}),
    };
}

Menu tabsMenu(AppEnvironment& env) {
    using enum AppCommand;
    Menu numbered;
    for (int number = 1; number <= 9; ++number) {
        auto entry = item(env, static_cast<AppCommand>(static_cast<int>(tab1) + number - 1));
        entry.title = number == 9 ? tr("Last Tab") : tr("Tab {}", number);
        numbered.push_back(std::move(entry));
    }
    return {
        MenuSection(
            {item(env, closeTab), item(env, reopenClosedTab), plainItem(env, recentlyClosed, "Recently Closed Tabs")}),
        MenuSection({item(env, nextTab), item(env, previousTab), Submenu(tr("Switch to Tab"), std::move(numbered)),
                     item(env, moveTabForward), item(env, moveTabBackward)}),
        MenuSection({item(env, showTabs)}),
    };
}

Menu assistantMenu(AppEnvironment& env) {
    using enum AppCommand;
    const bool hasAddress = env.tabs.selectedTab()->url->has_value();
    return {
        MenuSection(
            {item(env, summarizePage, hasAddress),
             item(env, keyPoints, hasAddress),
             {.title = tr("Translate Page"), .action = [&env] { env.perform(translatePage); }, .isEnabled = hasAddress},
             plainItem(env, organizeTabs, "Organize Tabs")}),
        MenuSection({plainItem(env, newChat, "New Chat")}),
    };
}

Menu libraryMenu(AppEnvironment& env) {
    using enum AppCommand;
    return {item(env, history), item(env, bookmarks), item(env, downloads), plainItem(env, notes, "Notes"),
            plainItem(env, savedPages, "Saved Pages")};
}

} // namespace

const std::vector<CommandKeys>& commandShortcuts() {
    using enum AppCommand;
    static const std::vector<CommandKeys> all = [] {
        std::vector<CommandKeys> entries{
            {newTab, "New Tab", "<Control>t"},
            {newPrivateTab, "New Private Tab", "<Control><Shift>n"},
            {closeTab, "Close Tab", "<Control>w|<Control>F4"},
            {nextTab, "Show Next Tab", "<Control>Tab|<Control>Page_Down"},
            {previousTab, "Show Previous Tab", "<Control><Shift>Tab|<Control><Shift>ISO_Left_Tab|<Control>Page_Up"},
            // Desktops often take Ctrl+Alt+arrows for themselves.
            {moveTabForward, "Move Tab Forward", "<Control><Alt>Right|<Control><Shift>Page_Down"},
            {moveTabBackward, "Move Tab Back", "<Control><Alt>Left|<Control><Shift>Page_Up"},
            {stopLoading, "Stop Loading", "<Control>period"},
            {hardReload, "Hard Reload", "<Control><Alt>r|<Control><Shift>F5"},
            {bookmarkPage, "Add or Remove Bookmark", "<Control>d"},
            {copyURL, "Copy Link", "<Control><Shift>c"},
            {printPage, "Print…", "<Control>p"},
            {focusAddress, "Open Location…", "<Control>l|<Alt>d|F6"},
            {reload, "Reload Page", "<Control>r|F5"},
            {back, "Back", "<Control>bracketleft|<Alt>Left"},
            {forward, "Forward", "<Control>bracketright|<Alt>Right"},
            {findOnPage, "Find on Page…", "<Control>f"},
            {zoomIn, "Zoom In", "<Control>equal|<Control>plus|<Control>KP_Add"},
            {zoomOut, "Zoom Out", "<Control>minus|<Control>KP_Subtract"},
            {zoomReset, "Actual Size", "<Control>0|<Control>KP_0"},
            {settings, "Settings…", "<Control>comma"},
            {reopenClosedTab, "Reopen Closed Tab", "<Control><Shift>t"},
            {toggleReader, "Reader Mode", "<Control><Shift>r"},
            {commandPalette, "Commands…", "<Control>k"},
            {history, "History", "<Control>y|<Control>h"},
            {bookmarks, "Bookmarks", "<Control><Shift>b|<Control><Shift>o"},
            {downloads, "Downloads", "<Control><Shift>j|<Control><Shift>y"},
            // Shift turns the backslash into a bar on most layouts, and GTK matches the key that comes out.
            {showTabs, "Show Tabs", "<Control><Shift>backslash|<Control>bar"},
            {askAI, "Ask AI", "<Control><Shift>a"},
            {summarizePage, "Summarize Page", "<Control><Shift>s"},
            {keyPoints, "Key Points", "<Control><Shift>k"},
        };
        for (int number = 1; number <= 9; ++number)
            entries.push_back({static_cast<AppCommand>(static_cast<int>(tab1) + number - 1),
                               number == 9 ? "Last Tab" : fmt::format("Tab {}", number),
                               fmt::format("<Control>{}", number)});
        return entries;
    }();
    return all;
}

/// Grouped so that the whole menu fits a window 700 pixels high: what is used most stands in the first level.
Menu BrowserMenu(AppEnvironment& env, const WindowCommands& window, MenuState& state) {
    using enum AppCommand;
    const bool isPrivate = env.isBrowsingPrivately();
    const auto tab = env.tabs.selectedTab();
    return {
        MenuSection(
            {{.title = tr("New Window"), .action = window.newWindow, .shortcut = "<Control>n"},
             item(env, newTab),
             item(env, newPrivateTab),
             // A check item, so that a screen reader says whether the window browses privately.
             {.title = tr("Private Mode"), .action = [&env] { env.togglePrivateBrowsing(); }, .isChecked = isPrivate}}),
        MenuSection({item(env, askAI), item(env, findOnPage, tab->url->has_value()), item(env, commandPalette)}),
        MenuSection({Submenu(tr("Page"), pageMenu(env, state)), Submenu(tr("Tabs"), tabsMenu(env)),
                     Submenu(tr("Local AI"), assistantMenu(env)), Submenu(tr("Library"), libraryMenu(env))}),
        MenuSection({{.title = tr("Privacy Presets"), .action = [&env] { env.showPrivacyPresets.set(true); }},
                     item(env, settings)}),
        MenuSection({{.title = tr("Close Window"), .action = window.closeWindow, .shortcut = "<Control><Shift>w"},
                     {.title = tr("Quit"), .action = window.quit, .shortcut = "<Control>q"}}),
    };
}

View withCommandShortcuts(const View& view, AppEnvironment& env, const WindowCommands& window) {
    for (const auto& entry : commandShortcuts())
        view.windowShortcut(entry.keys, [&env, command = entry.command] { env.perform(command); });
    view.windowShortcut("<Control>n", window.newWindow);
    view.windowShortcut("<Control><Shift>w", window.closeWindow);
    view.windowShortcut("<Control>q", window.quit);
    return view;
}

} // namespace Harnwick
