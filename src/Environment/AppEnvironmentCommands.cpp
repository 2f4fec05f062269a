#include "Core/Security/URLValidator.h"
#include "Environment/AppEnvironment.h"
#include "Features/Downloads/MediaDownloadPolicy.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/Desktop.h"
#include "Platform/UI/Presentation.h"
#include "Platform/Web/WebView.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr double zoomStep = 0.1;

Task<> toggleReader(TabManager& tabs, TabManager::Tab tab) {
    if (tab->isHome())
        co_return;
    if (!*tab->extractedContent)
        co_await tabs.extractContent(tab);
    tab->showsReader.set(!*tab->showsReader);
}

/// A page without a host, such as a file's, keeps its zoom in its tab.
void zoom(TabManager& tabs, BrowserTab& tab, double factor) {
    if (*tab.url)
        tabs.setZoom(factor, tab);
}

void toggleBookmark(BookmarkStore& bookmarks, const BrowserTab& tab) {
    const auto& url = *tab.url;
    const bool isBookmarked = url && bookmarks.isBookmarked(*url);
    if (!url)
        return;
    try {
        if (isBookmarked)
            bookmarks.remove(*url);
        else
            bookmarks.add(*url, *tab.title);
        UI::showToast(isBookmarked ? "Removed from Bookmarks" : "Added to Bookmarks", "bookmarks");
    } catch (const DatabaseError& error) {
        UI::showToast(fmt::format("{} {}", isBookmarked ? "The bookmark wasn’t removed." : "The bookmark wasn’t added.",
                                  error.what()),
                      "bookmarks");
    }
}

} // namespace

void AppEnvironment::savePageAsPDF() {
    const auto tab = tabs.selectedTab();
    auto* page = tabs.view(*tab);
    if (!page)
        return;
    tasks_.spawn([this, tab, &page = *page]() -> Task<> {
        try {
            co_await printPDF.exportPDF(page, *tab->title, *tab->url);
            showDownloads.set(true);
        } catch (const std::exception& error) {
            tab->lastError.set(error.what());
        }
    });
}

void AppEnvironment::saveVideo() {
    const auto tab = tabs.selectedTab();
    auto* page = tabs.view(*tab);
    if (!page)
        return;
    // The first video only, and only an address that it names: never what a page script made of it.
    static constexpr auto firstVideo = "(function(){ var v = document.querySelector('video'); if (!v) return null; "
                                       "return v.currentSrc || v.src || null; })()";
    tasks_.spawn([this, tab, page]() -> Task<> {
        std::optional<URL> address;
        try {
            if (const auto value = co_await page->evaluate(firstVideo); value.is_string())
                address = URL::parse(value.get<std::string>());
        } catch (const std::exception&) {
            // A page that went away, or threw, has no video to give.
        }
        if (!address) {
            tab->lastError.set(tr("No downloadable video file on this page."));
        } else if (auto refusal = MediaDownloadPolicy::refusalMessage(*address)) {
            tab->lastError.set(std::move(refusal));
        } else if (!URLValidator::isAllowedNavigation(*address)) {
            tab->lastError.set(tr("That video address isn’t allowed."));
        } else {
            tabs.download(*address, *tab);
        }
    });
}

void AppEnvironment::perform(AppCommand command) {
    using enum AppCommand;
    // A locked window takes no command from a menu, a shortcut or the palette, not even later.
    if (isLockGateShown())
        return;
    const auto tab = tabs.selectedTab();
    auto* const page = tabs.view(*tab);
    switch (command) {
    case newTab: tabs.newTab(); break;
    case newPrivateTab: tabs.newTab(true); break;
    case closeTab: return tabs.close(tab);
    case reopenClosedTab: try { closedTabs.restoreLast(tabs);
        } catch (const std::exception&) {
            // Nothing to reopen.
        }
        break;
    case nextTab: return tabs.selectAdjacent(1);
    case previousTab: return tabs.selectAdjacent(-1);
    case moveTabForward: return tabs.move(tab, 1);
    case moveTabBackward: return tabs.move(tab, -1);
    case tab1:
    case tab2:
    case tab3:
    case tab4:
    case tab5:
    case tab6:
    case tab7:
    case tab8:
    case tab9: return tabs.selectTab(*tabNumber(command));

    case back: return tabs.goBack();
    case forward: return tabs.goForward();
    case reload: return tabs.reload();
    case hardReload: return tabs.reload(true);
    case stopLoading:
        if (page)
            page->stopLoading();
        break;
    case toggleReader: tasks_.spawn(Harnwick::toggleReader(tabs, tab)); break;
    case zoomIn: return zoom(tabs, *tab, *tab->pageZoom + zoomStep);
    case zoomOut: return zoom(tabs, *tab, *tab->pageZoom - zoomStep);
    case zoomReset: return zoom(tabs, *tab, 1);
    case bookmarkPage: return toggleBookmark(this->bookmarks, *tab);
    case printPage:
        if (page)
            PrintPDFService::print(*page);
        break;
    case copyURL:
        if (*tab->url)
            UI::Desktop::copyLink(**tab->url);
        break;

    case focusAddress: return focusAddressBar.set(true);
    case findOnPage: return showFindBar.set(true);
    case showTabs: tabSearchPrefill.set(""); return this->showTabs.set(true);
    case commandPalette: return showCommandPalette.set(true);
    case recentlyClosed: return showRecentlyClosed.set(true);
    case settings: return showSettings.set(true);
    case history: return showHistory.set(true);
    case bookmarks: return showBookmarks.set(true);
    case downloads: return showDownloads.set(true);
    case notes: return showNotes.set(true);
    case savedPages: return showSavedPages.set(true);
    case whatsNew: return showWhatsNew.set(true);
    case organizeTabs:
        tabSearchPrefill.set("");
        organizeTabsRequested.set(true);
        return this->showTabs.set(true);
    case askAI:
        startConversationIfNone();
        // What is typed next is the question.
        focusAssistant.set(true);
        return showAssistant.set(true);
    case agentTimeline: return showAgentTimeline.set(true);
    case newChat: return startNewChat();
    case summarizePage:
    case keyPoints:
    case translatePage:
        showAssistant.set(true);
        return askAssistant("", command == summarizePage ? PageAIAction::summarize
                                : command == keyPoints   ? PageAIAction::keyPoints
                                                         : PageAIAction::translate);

    default: break;
    }
}

} // namespace Harnwick
