#pragma once

#include "Features/Tabs/TabServices.h"
#include "Platform/Async/TaskScope.h"

#include <set>

namespace Harnwick {

class TabManager;

/// The web view of one waking tab. It rules on the view's navigations, gives each page its protections and
/// reports the page's state to the tab.
class WebViewCoordinator : WebViewDelegate {
public:
    /// With an `opener`, the view is the window that the page of that view asked for.
    WebViewCoordinator(BrowserTab&, TabManager&, WebsiteDataStore, const WebView* opener = nullptr);

    WebView& view() { return view_; }

    /// For an address that is clean already.
    void load(const URL&);
    /// Loads the tab's address anew when the view does not hold it, as after a failure.
    void reload(bool fromOrigin);
    void applyShields() { tasks_.spawn(refreshRuleLists()); }
    /// None on a payment page, and when the page changes meanwhile.
    Task<std::optional<PageContent>> extractContent();
    /// Downloads the link, cleaned, unless the bindings refuse it; then their sentence is the tab's error.
    void downloadLink(const URL&);
    /// Keeps no page for the history while an agent's task works in the tab, and lets go of those kept before.
    void followAgentTask();
    /// The site of the document that the main frame shows now, as the engine gives it, which the tab then keeps.
    /// Unknown when the engine does not answer.
    Task<DocumentSite> readDocumentSite();

private:
    // Navigation policy.
    Task<NavigationDecision> decideNavigation(NavigationAction) override;
    WebView* didRequestNewWindow(const NavigationAction&) override;
    void didRequestClose() override;
    /// A link that the user asked to open in a tab of its own, which the page does not get to hold.
    void openInNewTab(const NavigationAction&);
    /// Whether this tab may open another for the address; says why not where the user should know.
    bool mayOpenTab(const NavigationAction&);
    /// Tells the task that stopped the address of its tab, and shows what it answers.
    void noteAgentStop(const AgentStop&);
    /// The host of the page in another tab that asked for the navigation, where its referrer tells: a site that
    /// another tab shows, and not the one of this tab's own document.
    std::optional<std::string> askedFromAnotherTab(const NavigationAction&) const;
    bool refuses(const NavigationAction&);
    std::optional<NavigationDecision> rewrite(const NavigationAction&);

    // Protections and the page's messages.
    bool hasShields(std::string_view host) const;
    bool blocksScripts(std::string_view host) const;
    Task<> refreshRuleLists();
    void protect(const std::string& host);
    std::vector<UserScript> userScripts(const std::string& host) const;
    void addMessageHandlers();
    void didReceivePrivacyReport(const JSON&);

    // The course of a load.
    void didStartLoad() override;
    void didReceiveResponse(const NavigationResponse&) override;
    void didCommitLoad() override;
    /// The tab's site is that of the new document: what its address tells, else what the engine says.
    void noteDocument();
    /// Whether the document that was just shown is one that a task in this tab stops; it is then left at once.
    bool leavesStoppedDocument();
    /// Leaves the document that is shown for the one before, or an empty page, and has the task hear of it then.
    void leave(AgentStop);
    /// A document whose address does not tell its site, such as about:blank, is judged by the origin that the engine
    /// gives it: that of the page that made it, maybe in another tab.
    void judgeMadeDocument(std::string from);
    Task<> judgeOrigin(URL url, std::string from, std::uint64_t page);
    void didFinishLoad() override;
    void didFailLoad(const LoadError&, const std::optional<URL>&) override;
    void didLoseWebProcess() override;
    void didChangeState() override;
    void didChangeIcon() override;
    void fail(std::string sentence, const std::optional<URL>& address);
    Task<> readLoadedPage();

    // Hand-offs.
    void didStartDownload(WebDownload) override;
    Task<bool> decidePermission(WebPermission) override;
    std::vector<ContextMenuItem> contextMenuItems(const ContextMenuTarget&) override;

    bool isPrivate() const { return !view_.dataStore().isPersistent(); }

    BrowserTab& tab_;
    TabManager& manager_;
    const TabServices& services_;
    const WebViewBindings& bindings_;
    std::vector<ContentRuleList> ruleLists_;
    /// Of the page that is shown, which the tab's address leaves as soon as another begins to load.
    std::string committedHost_;
    /// The addresses that were replaced on the way to the next page.
    std::set<URL> rewritten_;
    bool holdsAnotherPage_ = false;
    /// A document that a task stops was shown, and the main frame is on its way back from it: the task hears of it
    /// once the page before is shown again, so that the person's answer is for that page.
    std::optional<AgentStop> returningFrom_;
    /// The empty page that the tab shows when it cannot go back from such a document, which is no page's doing.
    enum class OwnBlank { none, asked, started };
    OwnBlank ownBlank_ = OwnBlank::none;
    /// The acts of the user up to the last window that the page opened.
    std::optional<std::uint64_t> windowInputs_;
    WebView view_;
    TaskScope tasks_;
};

} // namespace Harnwick
