#pragma once

#include "Platform/Async/TaskScope.h"
#include "Platform/Web/Engine/MainFrameTrap.h"
#include "Platform/Web/WebViewDelegate.h"

#include <deque>

namespace Harnwick {

/// Puts the engine's questions about navigations to a delegate, and tells it how the main frame's loads go.
class NavigationClient : Pinned {
public:
    NavigationClient(WebKitWebView*, WebViewDelegate&);

    /// This view is the new window of a page. Until it shows a document of its own, what frames it holds are its
    /// opener's doing, which could send the window anywhere itself; so its navigations are taken as its main
    /// frame's, whose diversion then needs no trap.
    void becomeWindow() { isWindow_ = true; }
    /// Whether the main frame has shown a document of its own.
    bool hasCommitted() const { return hasCommitted_; }
    /// The address of the document that the main frame showed before the present one.
    const std::optional<URL>& previousDocument() const { return previousDocument_; }
    /// An act of the user that was not a press in the view: a script that the browser runs for them next, in the
    /// main frame.
    void countUserInput();

private:
    void countPresses();
    std::optional<NavigationAction> actionOf(WebKitNavigationAction*) const;
    void decide(WebKitPolicyDecision*, WebKitPolicyDecisionType);
    Task<> decideAction(GRef<WebKitPolicyDecision>, NavigationAction);
    void decideResponse(WebKitResponsePolicyDecision*);
    void loadChanged(WebKitLoadEvent);
    void loadFailed(WebKitLoadEvent, const char* uri, const GError&);
    /// Whether the load is that of the empty page that stands for a failed one.
    bool isFailurePage(WebKitLoadEvent);
    bool divert(const std::optional<URL>&);
    Task<> runDiversion(std::function<void(const URL&)>, URL stoppedAt);
    Task<> releaseUnusedProcesses();

    WebKitWebView* view_;
    WebViewDelegate& delegate_;
    MainFrameTrap trap_;
    /// The engine reports a failed load as finished too.
    bool hasFailed_ = false;
    bool isProvisional_ = false;
    bool hasCommitted_ = false;
    /// The main frame's answer became a download, which ends its load.
    bool becameDownload_ = false;
    /// The address of a failed load, while the empty page that stands in its place loads.
    std::string failurePage_;
    /// The redirects that were allowed since the main frame's load last advanced.
    std::vector<URL> redirects_;
    /// Where the main frame's load has come, while it has yet to commit, and where it came from by its last redirect.
    std::optional<URL> loadingURL_;
    std::optional<URL> hopBefore_;
    bool isWindow_ = false;
    std::optional<URL> shownDocument_;
    std::optional<URL> previousDocument_;
    std::uint64_t userInputs_ = 0;
    /// While the page's `open()` runs for a frame that the person's act reached.
    bool isOpenByAct_ = false;
    /// Whether the frame of the click or submission of a script that the engine may follow next had the act.
    std::optional<bool> followedByAct_;
    /// What that said each time the engine checked a link's or a form's new window, which it asks for later.
    std::deque<std::optional<bool>> newWindowsByAct_;
    std::vector<Subscription> signals_;
    TaskScope tasks_;
};

} // namespace Harnwick
