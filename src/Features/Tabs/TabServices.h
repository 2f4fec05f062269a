#pragma once

#include "Features/Tabs/BrowserTab.h"
#include "Features/Tabs/Selection.h"
#include "Platform/URL/Host.h"
#include "Platform/Web/WebView.h"

namespace Harnwick {

class FingerprintProtection;
class HistoryStore;
class PermissionManager;
class PrivacyStats;
class SearchService;
class SettingsStore;
class SiteSettingsStore;
class TabSessionStore;
class UserDefaults;

/// What a window's tabs work with. All of it outlives them.
struct TabServices {
    SettingsStore& settings;
    UserDefaults& defaults;
    HistoryStore& history;
    TabSessionStore& session;
    const SearchService& search;
    PermissionManager& permissions;
    SiteSettingsStore& siteSettings;
    FingerprintProtection& fingerprint;
    PrivacyStats& stats;
};

/// How a page would bring a tab to an address that an agent's task stopped. Only a navigation, a redirect and a new
/// tab can be started again as they were; a form's submission cannot.
enum class AgentArrival { navigation, redirect, submission, newTab };

/// A navigation of the main frame, or a tab that its page would open, that an agent's task stopped.
struct AgentStop {
    URL url;
    AgentArrival arrival = AgentArrival::navigation;
    /// The host whose page, or whose redirect, sends the tab on; empty when it is none.
    std::string from;
    /// That page is one that another tab shows, not this tab's own.
    bool fromAnotherTab = false;
    /// What the address's name points to, when that is what stops it: this computer, or a private or a local network.
    std::optional<IPAddress> privateAddress;
    /// For a document whose address is not its site's, such as a blob: or an about:blank that a page filled: that
    /// address, while `url` stands for the site of the document that made it.
    std::optional<URL> document;
    /// The document belongs to no site at all, as one of data: does, which no task is ever allowed.
    bool hasNoSite = false;
};

/// Where pages reach the rest of the window. Any of these may be empty; the page then goes without.
struct WebViewBindings {
    // Content blocking. The lists are those that the settings ask for, and are awaited before each navigation.
    std::function<Task<std::vector<ContentRuleList>>()> ruleLists;
    std::function<std::vector<UserScript>(std::string_view host)> filterScripts;
    std::function<JSON(const JSON& message)> frameRules;
    std::function<std::optional<URL>(const URL&)> cleanedURL;
    std::function<bool(const URL&)> isTracker;

    std::function<void(WebDownload, bool isPrivate)> onDownload;
    /// Why a linked file is not downloaded, if it is not.
    std::function<std::optional<std::string>(const URL&)> downloadRefusal;
    std::function<Task<bool>(WebPermission, std::string host)> askPermission;
    std::function<void(const URL&)> onExternalURL;
    /// A page would open a file of this computer that it may not, which is refused.
    std::function<void(const URL&)> onRefusedFile;
    std::function<void(const URL&)> onCopyLink;
    std::function<void(const std::string& text, SelectionMenuItem)> onAskSelection;
    /// A page has loaded, and its content is in the tab.
    std::function<void(BrowserTab&)> onExtract;
    /// Whether an agent's task that works in the tab stops this address for it, to refuse it or to ask about it
    /// first. `onAgentRefusal` then hears of the main frame's stopped navigation, or of the tab that was not opened,
    /// and gives the sentence that the tab shows, if any.
    std::function<bool(const URL&, const UUID& tabID)> agentRefuses;
    /// Whether an agent's task works in the tab, which then judges every document that it shows.
    std::function<bool(const UUID& tabID)> agentWatches;
    /// For an address that it lets through: what its name points to, when the task may not reach that.
    std::function<Task<std::optional<IPAddress>>(URL, UUID tabID)> agentPrivateAddress;
    std::function<std::string(const UUID& tabID, const AgentStop&)> onAgentRefusal;
    /// A tab's page or link opened another tab, which has yet to send a request.
    std::function<void(const UUID& openerID, const UUID& openedID)> onTabOpened;
};

} // namespace Harnwick
