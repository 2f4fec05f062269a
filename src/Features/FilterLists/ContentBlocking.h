#pragma once

#include "Features/FilterLists/FilterListUpdates.h"
#include "Features/FilterLists/TrackerProtection.h"
#include "Features/FilterLists/UBlockFilterLists.h"
#include "Platform/JSON/JSONForward.h"

namespace Harnwick {

/// All that the browser blocks, as the web views see it. One serves every window of the process.
class ContentBlocking : Pinned {
public:
    /// Which kinds of blocking are on for a page.
    struct Shields {
        bool ads = false;
        bool trackers = false;
        bool cookies = false;
    };

    /// Reads only small files; the rules are loaded when they are first asked for.
    explicit ContentBlocking(UserDefaults& defaults, const Path& directory = defaultDirectory(),
                             std::function<Task<HTTPResponse>(HTTPRequest)> fetch = HTTP::fetch);

    /// "PrivacyFilters" in the data folder.
    static Path defaultDirectory();

    /// Starts loading the installed rules, so that the first page need not wait for them.
    void prepare();

    /// Waits for the installed rules the first time, and never fails. Until something changes, the answers are equal.
    Task<std::vector<ContentRuleList>> ruleLists(Shields);

    /// The scripts that hide advertisements and fix pages on exactly this host. Ask after `ruleLists()` has answered.
    std::vector<UserScript> userScripts(std::string_view host) const;

    /// The reply to a message to `ScriptletLibrary::frameHandlerName`, a handler of the page's world.
    JSON frameRules(const JSON& message) const;

    /// The address without the parameters that the lists name; none when it has none of them.
    std::optional<URL> cleanedURL(const URL&) const;

    /// Downloads whichever lists are due, one group after the other. A list that is being downloaded is not due, so
    /// that however many windows ask, each list is fetched once.
    void updateIfDue(bool isPrivate, NetworkTransparencyLog log);

    /// Runs an operation of one of the services to its end, whatever becomes of the window that asked for it.
    void start(Task<> operation);

    /// Web views should ask for their rule lists again.
    Signal<> changed;

    FilterListUpdates& maintainedHosts() { return maintainedHosts_; }
    UBlockFilterLists& siteFixes() { return siteFixes_; }
    UBlockFilterLists& cookieNotices() { return cookieNotices_; }

private:
    bool isAnyListDue() const;
    Task<> updateWhatIsDue(NetworkTransparencyLog log);

    RuleListStore store_;
    TrackerProtection builtIn_;
    FilterListUpdates maintainedHosts_;
    UBlockFilterLists siteFixes_;
    UBlockFilterLists cookieNotices_;
    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

} // namespace Harnwick
