#include "Views/Shell/BrowserView.h"

#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/Device/Device.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/AddressBar/AddressBarView.h"
#include "Views/AddressBar/CommandPaletteView.h"
#include "Views/Agent/AgentViews.h"
#include "Views/Downloads/DownloadsView.h"
#include "Views/FilterLists/TrackerShieldView.h"
#include "Views/Home/NewTabPage.h"
#include "Views/Library/LibraryViews.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/Reader/ReaderModeView.h"
#include "Views/Search/SearchAIOverview.h"
#include "Views/Search/VeltroseSearchSettingsView.h"
#include "Views/Search/VeltroseSearchView.h"
#include "Views/Selection/SelectionAskBar.h"
#include "Views/Settings/SettingsPanes.h"
#include "Views/Shared/Appearance.h"
#include "Views/Shell/BrowserLayout.h"
#include "Views/Shell/FindBar.h"
#include "Views/Shell/PageBanners.h"
#include "Views/Shell/Resources.h"
#include "Views/Shell/TabSidebar.h"

#include <fmt/format.h>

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
    return url ? VeltroseSearchURL::query(*url).value_or(url->forDisplay()) : "";
}

/// What the parts of the window share while it is shown.
struct Chrome {
    AppEnvironment& env;
    WindowCommands commands;
    BrowserParts parts;
    std::shared_ptr<MenuState> menu = std::make_shared<MenuState>();
    Binding<int> width = makeState<int>();
    Binding<bool> showsCompactTabs = makeState<bool>();
    View address;

    /// On one page of two the page is narrow, whatever the window's width.
    bool isHalfPage = false;

    bool isCompact() const {
        return isHalfPage ? *env.duoCompanion != DuoCompanion::none : BrowserLayout::isCompact(width());
    }
    /// The width that the page and the assistant share: what the sidebar, with the line that ends it, leaves.
    int detailWidth() const { return width() - (hasSidebar() ? BrowserLayout::sidebarWidth + 1 : 0); }
    /// Open, and not filling the window in a screen of its own.
    bool showsAssistant() const {
        return *env.showAssistant && !*env.assistantFullscreen && !*env.tabs.selectedTab()->isFullScreen;
    }
    int assistantWidth() const {
        return parts.assistantPanel && showsAssistant() ? BrowserLayout::assistantPanelWidth(detailWidth()) : 0;
    }
    /// Before the first layout the width is not known.
    bool isTooNarrowForAssistant() const {
        const auto width = detailWidth();
        return width > 0 && width < BrowserLayout::assistantBreakpoint;
    }
    bool hasSidebar() const {
        return !isHalfPage && !isCompact() && *env.showSidebar && !*env.tabs.selectedTab()->isFullScreen;
    }
    MenuBuilder menuBuilder() const {
        return [&env = env, commands = commands, menu = menu] { return BrowserMenu(env, commands, *menu); };
    }
};

View ReloadButton(TabManager& tabs) {
    const auto isLoading = [&tabs] { return *tabs.selectedTab()->isLoading; };
    return IconButton([isLoading] { return tr(isLoading() ? "Stop" : "Reload"); },
                      [isLoading] { return isLoading() ? Symbol("xmark") : Symbol("arrow.clockwise"); },
                      [&tabs, isLoading] {
                          if (!isLoading())
                              tabs.reload();
                          else if (auto* page = tabs.view(*tabs.selectedTab()))
                              page->stopLoading();
                      })
        .enabled([&tabs] { return !tabs.selectedTab()->isHome(); });
}

View BackButton(TabManager& tabs) {
    return IconButton(tr("Back"), Symbol("chevron.left"), [&tabs] { tabs.goBack(); }).enabled([&tabs] {
        return *tabs.selectedTab()->canGoBack;
    });
}

View ForwardButton(TabManager& tabs) {
    return IconButton(tr("Forward"), Symbol("chevron.right"), [&tabs] { tabs.goForward(); }).enabled([&tabs] {
        return *tabs.selectedTab()->canGoForward;
    });
}

View Header(const std::shared_ptr<Chrome>& chrome) {
    auto& env = chrome->env;
    const auto regular = [chrome] { return !chrome->isCompact(); };
    const auto sidebarToggle = IconToggle(tr("Show Sidebar"), Symbol("sidebar.left"), env.showSidebar).visible(regular);
    const auto privateMark = Icon(Symbol("eyeglasses"))
                                 .style("private-tint")
                                 .tooltip(tr("Private"))
                                 .spokenAs(tr("Private browsing"))
                                 .visible([&env] { return env.isBrowsingPrivately(); });
    return HeaderBar({
        .leading = {sidebarToggle, BackButton(env.tabs).visible(regular), ForwardButton(env.tabs).visible(regular),
                    ReloadButton(env.tabs).visible(regular)},
        .center = HStack(8, {privateMark.margin(0, 4), chrome->address.expandWidth()}).expandWidth().maximumWidth(720),
        .trailing =
            {PrimaryMenuButton(tr("Main menu"), Symbol("line.3.horizontal"), chrome->menuBuilder()).visible(regular)},
        .hasLeadingWindowButtons = [chrome] { return !chrome->hasSidebar(); },
        // The assistant's column, where it stands, ends the window and has them.
        .hasTrailingWindowButtons = [chrome] { return chrome->assistantWidth() == 0; },
    });
}

/// At the foot of a narrow window, where the thumb is.
View BottomToolbar(const std::shared_ptr<Chrome>& chrome) {
    auto& tabs = chrome->env.tabs;
    const auto count = [&tabs] { return tabs.tabs().size(); };
    const auto badge = Label([count] { return std::to_string(std::max<std::size_t>(count(), 1)); }, {.lines = 1})
                           .style("tab-count")
                           .align(Align::center, Align::center);
    const auto tabsButton = CustomButton([count] { return tr("Tabs, {}", count()); }, badge,
                                         [chrome] {
                                             // Two pages show the tabs on the second one.
                                             if (chrome->isHalfPage) {
                                                 chrome->env.duoCompanion.set(DuoCompanion::tabs);
                                                 chrome->env.showAssistant.set(false);
                                             } else {
                                                 chrome->showsCompactTabs.set(!chrome->showsCompactTabs());
                                             }
                                         })
                                .style("flat");
    // The panel opens on the chat that is going on, whichever tab it began in.
    const auto askAI = IconButton(tr("Ask AI"), Symbol("sparkles"), [&env = chrome->env] {
        env.showAssistant.set(true);
        env.startConversationIfNone();
    });
    const auto spread = [](std::vector<View> controls) {
        Children children;
        for (auto& control : controls) {
            children.push_back(Spacer());
            children.push_back(control);
        }
        children.push_back(Spacer());
        return HStack(0, std::move(children));
    };
    return VStack(0, {Divider(),
                      spread({BackButton(tabs), ForwardButton(tabs), ReloadButton(tabs), tabsButton, askAI,
                              PrimaryMenuButton(tr("Main menu"), Symbol("line.3.horizontal"), chrome->menuBuilder())})
                          .margin(4, 6)
                          .style("bottom-toolbar")})
        .visible([chrome] { return chrome->isCompact() && !*chrome->env.tabs.selectedTab()->isFullScreen; });
}

View ResultsPage(AppEnvironment& env, const Tab& tab) {
    const bool isPrivate = tab->isPrivate || *env.tabs.isPrivateWindow;
    const auto openInNewTab = [&env, isPrivate](const URL& url) { env.tabs.newTab(isPrivate, url); };
    const auto showSettings = [&env, openInNewTab] {
        showSheet(VeltroseSearchSettingsView(env.settings, env.veltroseSearch.preferences, openInNewTab));
    };
    const auto overview = [&env, id = tab->id, isPrivate](PageContent page, std::string query) {
        return SearchAIOverview(env, std::move(page), std::move(query), id, isPrivate);
    };
    return VeltroseSearchView(env.veltroseSearch, {.tabID = tab->id,
                                                   .isPrivate = isPrivate,
                                                   .url = [tab] { return tab->url->value_or(URL()); },
                                                   .load = [&env, tab](const URL& url) { env.tabs.load(url, tab); },
                                                   .openInNewTab = openInNewTab,
                                                   .focusAddressBar = [&env] { env.focusAddressBar.set(true); },
                                                   .showSettings = showSettings,
                                                   .overview = overview});
}

View Page(AppEnvironment& env, const Tab& tab, PageKind kind) {
    if (kind == PageKind::results)
        return ResultsPage(env, tab);
    if (kind == PageKind::start)
        return NewTabPage(env).expand();
    if (kind == PageKind::reader)
        // With the focus, its text scrolls by keyboard, and no key goes astray after a closed tab.
        return ReaderModeView(**tab->extractedContent, env.settings).expand().focusable().autofocus();
    return VStack(0, {View(env.tabs.show(*tab).widget())}).expand().onAppear([&env, tab] {
        if (auto* view = env.tabs.view(*tab))
            view->focus();
    });
}

View PageArea(const std::shared_ptr<Chrome>& chrome) {
    auto& env = chrome->env;
    auto& tabs = env.tabs;
    const auto page = Switch([&tabs] { return std::pair(tabs.selectedTab(), kindOf(*tabs.selectedTab())); },
                             [&env](const auto& shown) { return Page(env, shown.first, shown.second); });
    const auto progress = ProgressBar([&tabs] { return *tabs.selectedTab()->estimatedProgress; })
                              .style("osd page-progress")
                              .align(Align::fill, Align::start)
                              .passive()
                              .visible([&tabs] { return *tabs.selectedTab()->isLoading; });
    const auto selection =
        Switch([&tabs] { return tabs.selectedTab()->selectedText->value_or(""); },
               [&env](const std::string& text) { return text.empty() ? View() : SelectionAskBar(env, text); });
    const auto suggestions = AddressSuggestionList(env).maximumWidth(680).align(Align::center, Align::start);
    return Overlay(VStack(0, {page, selection}).expand(), {progress, suggestions});
}

/// The tabs over the page of a narrow window, until one is chosen. The list takes the keyboard as it opens, so that
/// Escape closes it and gives the focus back, and Tab goes round its controls rather than to those under it; the
/// address field's suggestions would lie under it, so using the field closes it too.
View CompactTabs(const std::shared_ptr<Chrome>& chrome) {
    auto& env = chrome->env;
    const auto focusReturn = std::make_shared<FocusReturn>();
    const auto close = [chrome] { chrome->showsCompactTabs.set(false); };
    const auto hide = [close, focusReturn] {
        close();
        focusReturn->giveBack();
    };
    const auto list = [&env, close, focusReturn] {
        const auto list = TabSidebar(env, close);
        return list.onAppear([list, focusReturn] { focusReturn->lend(list); });
    };
    const auto panel =
        VStack(0, {HStack(6, {Heading(tr("Tabs")).expandWidth().margin(0, 6),
                              IconButton(tr("New Tab"), Symbol("plus"),
                                         [&env, close] {
                                             env.tabs.newTab();
                                             close();
                                         }),
                              IconButton(tr("Hide Tabs"), Symbol("xmark"), hide)})
                       .margin(6),
                   // Built only while it is open, so that a hidden list takes no pictures of pages.
                   VStack(0, {When([chrome] { return chrome->showsCompactTabs(); }, list)}).expandHeight()})
            .style("compact-tabs background")
            .width(300)
            .align(Align::start)
            .shortcut("Escape", hide)
            .keepsTabWithin();
    return Revealer([chrome] { return chrome->isCompact() && chrome->showsCompactTabs(); }, Reveal::fromLeading, panel)
        .align(Align::start)
        .keep(observe([&env] { return *env.addressBarFocused; },
                      [close](bool isFocused) {
                          if (isFocused)
                              close();
                      }));
}

Content AssistantColumn(const std::shared_ptr<Chrome>& chrome) {
    return When([chrome] { return chrome->assistantWidth() > 0; },
                [chrome] {
                    const auto panel =
                        Panel(chrome->parts.assistantPanel(), true).spokenAs(tr("Assistant")).width([chrome] {
                            return chrome->assistantWidth();
                        });
                    return HStack(0, {Divider(), panel.expandHeight()});
                });
}

/// Where the page has no room for the assistant beside it, the assistant covers it as a sheet. Only closing that
/// sheet closes the assistant: when the sheet goes because the window grew, the panel takes its place.
Binding<bool> assistantSheetShown(const std::shared_ptr<Chrome>& chrome) {
    return {[chrome] {
                return chrome->parts.assistantSheet && !chrome->isHalfPage && chrome->showsAssistant() &&
                       chrome->isTooNarrowForAssistant();
            },
            [chrome](bool isShown) {
                if (!isShown && chrome->isTooNarrowForAssistant())
                    chrome->env.showAssistant.set(false);
            }};
}

View Sidebar(const std::shared_ptr<Chrome>& chrome) {
    auto& env = chrome->env;
    const auto header =
        HeaderBar({.center = Heading(tr("Tabs")),
                   .trailing = {IconButton(tr("New Tab"), Symbol("plus"), [&env] { env.tabs.newTab(); })},
                   .hasTrailingWindowButtons = false});
    return HStack(0, {VStack(0, {header, TabSidebar(env).expandHeight()})
                          .style("tab-sidebar")
                          .width(BrowserLayout::sidebarWidth),
                      Divider()})
        .visible([chrome] { return chrome->hasSidebar(); });
}

Alert externalLinkAlert(AppEnvironment& env) {
    const auto url = *env.pendingExternalURL;
    return {tr("Open in another app?"),
            url ? url->string() : tr("This link uses a non-web scheme and will leave Veltrose."),
            {{.title = tr("Cancel"), .role = AlertButton::Role::cancel}, {.title = tr("Open"), .action = [url] {
                                                                              if (url)
                                                                                  Desktop::openExternally(*url);
                                                                          }}}};
}

/// What a link from another program asks for, in words.
std::string requestMessage(const AppDeepLink::Link& link) {
    constexpr std::size_t longestQuery = 160;
    if (const auto* search = std::get_if<AppDeepLink::Search>(&link)) {
        const auto query = search->query.value_or("");
        return tr("Send this search to your selected search provider? {}", Text::prefix(query, longestQuery));
    }
    if (const auto* share = std::get_if<AppDeepLink::Share>(&link)) {
        const auto host = share->url.host().empty() ? tr("this website") : share->url.host();
        return share->destination == AppDeepLink::ShareDestination::ask
                   ? tr("Open the assistant with a link to {}?", host)
                   : tr("Save a note linking to {}?", host);
    }
    return tr("Open Veltrose?");
}

Alert externalRequest(AppEnvironment& env) {
    const auto link = *env.pendingExternalAction;
    return {
        tr("Request from another app"),
        link ? requestMessage(*link) : "",
        {{.title = tr("Cancel"), .role = AlertButton::Role::cancel}, {.title = tr("Continue"), .action = [&env, link] {
                                                                          if (link)
                                                                              env.performExternalAction(*link);
                                                                      }}}};
}

Alert exitPrivateConfirmation(AppEnvironment& env) {
    return {
        tr("Leave temporary Private Mode?"),
        tr("Your current privacy preset requires temporary private browsing. Switching to Everyday Private closes tabs "
           "in all Veltrose windows and discards temporary cookies and current chat context. Saved bookmarks, notes "
           "and downloads stay. Tracker blocking stays on; normal site sign-ins can persist."),
        {{.title = tr("Stay Private"), .role = AlertButton::Role::cancel},
         {.title = tr("Switch to Everyday Private"),
          .action = [&env] { env.settings.applyPrivacyProfile(PrivacyProfile::everyday()); },
          .role = AlertButton::Role::destructive}}};
}

/// A change of what is blocked takes effect in every page of the window, and at once in the one in sight.
Subscription followShields(AppEnvironment& env) {
    auto& settings = env.settings;
    return onChange(
        [&settings] {
            return std::tuple(*settings.blockAds, *settings.blockTrackers, *settings.blockThirdPartyCookies);
        },
        [&tabs = env.tabs](const auto&) {
            tabs.applyShields();
            tabs.reload();
        });
}

Alert sensitiveInputNotice() {
    return {tr("Sensitive input kept on this device"),
            tr("This looks like a card number or an address containing credentials. Nothing was sent to search or AI. "
               "Enter payment details on the merchant’s checkout page.")};
}

/// What the window does as it comes and goes from the user's sight.
Subscription followPhase(AppEnvironment& env, Window& window) {
    return onChange([&window] { return *window.phase(); },
                    [&env, &window](ScenePhase phase) {
                        if (phase == ScenePhase::active) {
                            window.setCovered(false);
                            env.computerLink.store.refreshIfLinked();
                            // A window may stay open for days, and the lists fall due meanwhile.
                            env.updateProtectionListsIfDue();
                            return;
                        }
                        // The desktop may take a picture of the window for its switcher now.
                        if (env.needsCover())
                            window.setCovered(true);
                        env.tabs.persist();
                        if (phase == ScenePhase::background) {
                            // Hidden, minimised or closed: nothing is heard for a window that isn't seen. What
                            // sites keep is cleared only on quitting, as the switch says, not behind a locked screen.
                            env.voice.liveVoice.cancel();
                            env.tabs.sleepInactive();
                        }
                    });
}

/// Adds the commands of pages and downloads to the window's own.

std::string_view permissionNoun(WebPermission permission) {
    switch (permission) {
    case WebPermission::camera: return "your camera";
    case WebPermission::microphone: return "your microphone";
    case WebPermission::cameraAndMicrophone: return "your camera and microphone";
    case WebPermission::screen: return "your screen";
    case WebPermission::location: return "your location";
    }
    return "a device";
}

/// Asks about what a page wants and its site has no answer for.
View withPermissionQuestion(AppEnvironment& env, const View& view) {
    const Binding<bool> asks([&env] { return env.pendingPermission->has_value(); },
                             [&env](bool shown) {
                                 if (!shown)
                                     env.answerPermission(false);
                             });
    const auto question = [&env] {
        const auto& pending = **env.pendingPermission;
        return Alert{tr("Allow {} to use {}?", pending.host, tr(permissionNoun(pending.permission))),
                     tr("This answer is not remembered."),
                     {{.title = tr("Don’t Allow"), .role = AlertButton::Role::cancel},
                      {.title = tr("Allow"),
                       .action = [&env] { env.answerPermission(true); },
                       .role = AlertButton::Role::suggested}}};
    };
    return view.alert(asks, question);
}

} // namespace

View BrowserView(AppEnvironment& env, Window& window, WindowCommands commands, BrowserParts parts) {
    useStyleSheet(Resources::Shell_css());
    auto& tabs = env.tabs;
    tabs.bindings.onCopyLink = [](const URL& link) { Desktop::copyLink(link); };

    // Before any page is shown, so that a restored tab is not loaded only to be covered.
    auto openRequested = observe([&] { return *env.handedAddresses; },
                                 [&](const std::vector<HandedAddress>& addresses) {
                                     if (addresses.empty())
                                         return;
                                     env.handedAddresses.set({});
                                     for (const auto& address : addresses)
                                         env.openHanded(address);
                                 });

    const auto chrome =
        std::make_shared<Chrome>(Chrome{.env = env, .commands = std::move(commands), .parts = std::move(parts)});
    chrome->address = AddressBarView(env);
    const auto hasChrome = [&tabs] { return !*tabs.selectedTab()->isFullScreen; };
    const auto column = VStack(0, {
                                      Header(chrome).visible(hasChrome).styleIf(
                                          "private-browsing", [&env] { return env.isBrowsingPrivately(); }),
                                      When([&env] { return *env.showFindBar; }, [&env] { return FindBar(env); }),
                                      CrashRecoveryBanner(env),
                                      UnerasedSiteDataBanner(env),
                                      RestoreCutShortBanner(env),
                                      PageBanners(env),
                                      AgentTaskDock(env),
                                      PageArea(chrome).expand(),
                                      BottomToolbar(chrome),
                                  });
    chrome->isHalfPage = chrome->parts.isInnerDisplay && chrome->parts.isInnerDisplay();
    const auto layout =
        chrome->isHalfPage
            ? DuoBrowserLayout(
                  env, [column] { return column; }, chrome->parts.assistantPanel)
            : Overlay(HStack(0, {Sidebar(chrome), column.expand(), AssistantColumn(chrome)}), {CompactTabs(chrome)});
    // A locked window's title names no page.
    const auto windowTitle = [&] {
        return tabs.selectedTab()->isHome() || env.isLockGateShown() ? "Harnwick" : *tabs.selectedTab()->title;
    };
    auto isCompact =
        observe([chrome] { return chrome->isCompact(); }, [&env](bool compact) { env.isCompact.set(compact); });

    const auto addressState = [&tabs] {
        return std::tuple(tabs.selectedTab(), addressOf(*tabs.selectedTab()), *tabs.showSensitiveAddressNotice);
    };
    const auto withTimeline =
        Overlay(layout, {When([&env] { return *env.showAgentTimeline; }, [&env] { return AgentTimelinePanel(env); })});
    const auto withScreens =
        withOrganisationSheets(env, withLibrarySheets(env, CommandPaletteOverlay(env, withTimeline)));
    const auto view =
        withPermissionQuestion(env, presentingDownloads(env.downloads, env.showDownloads, withScreens))
            .readsWidth(chrome->width, 320)
            .keep(std::move(openRequested))
            .keep(std::move(isCompact))
            .keep(chrome)
            .keep(observe(windowTitle, [&](const std::string& title) { window.setTitle(title); }))
            .keep(followPhase(env, window))
            .onAppear([&env] { env.updateProtectionListsIfDue(); })
            .keep(Device::onMemoryWarning([&env] { env.handleMemoryPressure(); }))
            .sheet(env.showTrackerShield, [&env] { return TrackerShieldView(env); }, {560, 720})
            .sheet(env.showPrivacyPresets,
                   [&env] { return PrivacyPresetsView(env).toolbar({}, {DoneButton().style("suggested-action")}); },
                   {600, 760})
            // As large as the window lets it be.
            .sheet(assistantSheetShown(chrome), [chrome] { return chrome->parts.assistantSheet(); }, {1200, 1200})
            .alert(isPresent(env.pendingExternalURL), [&env] { return externalLinkAlert(env); })
            .keep(followShields(env))
            .alert(isPresent(env.pendingExternalAction), [&env] { return externalRequest(env); })
            .alert(env.showExitPrivateConfirmation, [&env] { return exitPrivateConfirmation(env); })
            .alert(tabs.showSensitiveAddressNotice, sensitiveInputNotice)
            .alert(isPresent(chrome->menu->cookieResult), [menu = chrome->menu] {
                return Alert{.title = tr("Cookies Cleared"), .message = menu->cookieResult->value_or("")};
            });
    return withCommandShortcuts(view, env, chrome->commands).keep(observe(addressState, [&env](const auto& state) {
        env.addressText.set(std::get<std::string>(state));
    }));
}

} // namespace Harnwick
