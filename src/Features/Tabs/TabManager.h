#pragma once

#include "Features/Tabs/TabServices.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Observation/Signal.h"

#include <list>
#include <set>

namespace Harnwick {

class RecentlyClosedService;
class WebViewCoordinator;

/// The tabs of one window, and the web views of those that are awake. Its getters are observable.
class TabManager : Pinned {
public:
    using Tab = std::shared_ptr<BrowserTab>;

    static constexpr std::size_t mostTabs = 200;

    /// Restores the saved session, unless the window is private. Builds no web view.
    TabManager(bool isPrivate, TabServices);
    ~TabManager();

    WebViewBindings bindings;
    /// Where closed tabs are remembered, if anywhere.
    RecentlyClosedService* recentlyClosed = nullptr;
    /// The tab is to show the browser's own results page.
    Signal<Tab> onInternalPage;
    /// The tab is still among `tabs()`.
    Signal<Tab> onTabClosing;
    Signal<UUID> onTabClosed;

    Observable<bool> isPrivateWindow;
    /// Tells this window's tabs from another's: a tab restored in two windows has the same id in both.
    const UUID windowID = UUID::generate();
    Observable<std::optional<UUID>> currentWorkspaceID;
    Observable<std::size_t> liveWebViewCap{6};
    Observable<bool> showSensitiveAddressNotice;
    Observable<std::string> findQuery;
    Observable<bool> findHadMatch{true};

    const std::vector<Tab>& tabs() const { return tabs_.get(); }
    /// Where the private tabs keep what sites store, while one is open.
    std::optional<WebsiteDataStore> privateStore() const { return privateStore_; }
    /// Those of the current workspace, and those that belong to none.
    std::vector<Tab> visibleTabs() const;
    /// The titles that two or more visible pages share.
    std::set<std::string> duplicateTitles() const;
    Tab tab(const UUID&) const;
    Tab selectedTab() const { return tab(selectedID_.get()); }
    const TabServices& services() const { return services_; }

    /// The view to put on screen. One that has to be built starts loading the tab's address.
    WebView& show(BrowserTab&);
    /// Null while the tab has no web page.
    WebView* view(const BrowserTab&) const;
    /// Builds the view of a tab that has an address and none, so that its page loads now, also behind another tab.
    void wakeView(BrowserTab&);
    /// Downloads `link` as the page's own "Download Linked File" does, cleaned, or sets the tab's error to why not.
    /// A tab without a view does nothing.
    void download(const URL& link, const BrowserTab&);
    std::size_t liveViewCount() const { return live_.size(); }

    /// Without a choice, the tab is as private as the window.
    Tab newTab(std::optional<bool> isPrivate = std::nullopt, std::optional<URL> = std::nullopt);
    /// A new tab for a link of the opener's page, as private as the opener.
    Tab openTab(const BrowserTab& opener, const URL&);
    /// A new tab whose view is the window that the opener's page asked for, made at once and as private as the
    /// opener, for the engine to load `url` in. Null when the opener has no view.
    WebView* openWindow(const BrowserTab& opener, const URL& url);
    void select(Tab);
    void selectAdjacent(int offset);
    /// Counts from 1; 9 is the last.
    void selectTab(int number);
    void close(Tab);
    /// In a later turn, for a tab whose own view asks: that view is in the middle of telling.
    void closeSoon(const BrowserTab&);
    void move(Tab, int offset);
    void togglePin(Tab);
    void switchWorkspace(std::optional<UUID>);
    void assignUnscopedTabs(const UUID& workspaceID);
    void closePrivateSession();
    void restartPrivacySession();
    void persist();
    void sleepInactive();
    void relieveMemoryPressure();

    // These act on the selected tab, unless they are given one.
    void load(const URL&, Tab = nullptr);
    void submitAddress(std::string_view text, bool forceSearch = false);
    void goBack();
    void goForward();
    /// Where `goBack` or `goForward` would take the selected tab; none when nowhere.
    std::optional<URL> historyURL(bool back) const;
    void reload(bool fromOrigin = false);
    void setZoom(double factor, BrowserTab&);
    void recordHistoryIfNeeded(const BrowserTab&);
    void applyShields();
    /// An agent's task began or ended to work in some of the tabs, whose pages then keep to it.
    void noteAgentTasksChanged();
    Task<std::optional<PageContent>> extractContent(Tab);
    /// The site of the document that the tab shows at this moment, read from the engine; what the tab's address tells
    /// while it has no view.
    Task<DocumentSite> documentSiteNow(Tab);
    /// Whether a script of ours only reads or scrolls the page, or does on it what the user asked for there, a click
    /// or typing, which lets the page open a window as an act of their own would.
    enum class ScriptUse { reads, actsForUser };
    /// Throws on a payment page, and without a page.
    Task<JSON> evaluateBundledJavaScript(std::string script, ScriptUse use = ScriptUse::reads);
    /// The value of `expression`, which acts for the user, given once the page has run what the expression left
    /// queued, such as a navigation or a form submission that it asked for: those have reached the tab as requests
    /// by then.
    Task<JSON> evaluateBundledJavaScriptThenSettle(std::string expression);
    Task<> findOnPage(std::string query, bool backwards);
    /// The page's selection, read anew, if it is still `text`.
    Task<std::optional<std::string>> currentBarSelection(std::string text);
    /// A small picture of the visible area. None of a payment page, and when the page changes meanwhile.
    Task<std::optional<Bytes>> captureJPEG(Tab);
    /// The visible area at full size and without loss, for reading its text, on the same terms.
    Task<std::optional<Bytes>> capturePNG(Tab);
    /// Refreshes the thumbnails of the first few tabs that have a page.
    Task<> captureVisiblePreviews();

private:
    struct LiveTab {
        UUID id;
        std::unique_ptr<WebViewCoordinator> coordinator;
    };

    bool restoreSession();
    bool isPrivate(const BrowserTab& tab) const { return tab.isPrivate || isPrivateWindow.get(); }
    WebViewCoordinator* coordinator(const BrowserTab&) const;
    WebViewCoordinator* selectedPage() const;
    void loadInternal(const URL&, const Tab&);
    void search(std::string_view query);
    void remove(const Tab&);
    void makeRoomForTab();
    void dropView(const BrowserTab&);
    void sleepDownTo(std::size_t viewCount, bool sparesPlayback, const BrowserTab* spared = nullptr);
    void resetPrivateStore();
    /// A tab's thumbnail is a preview that shows something of the page.
    enum class Picture { preview, thumbnail, fullSize };
    Task<std::optional<Bytes>> captureIf(std::string condition, Tab, Picture = Picture::preview);
    Task<> capturePreview(Tab);

    TabServices services_;
    Observable<std::vector<Tab>> tabs_;
    Observable<UUID> selectedID_;
    std::optional<WebsiteDataStore> privateStore_;
    /// The least recently selected first.
    std::list<LiveTab> live_;
    TaskScope tasks_;
};

} // namespace Harnwick
