#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Web/Navigation.h"
#include "Platform/Web/WebDownload.h"

#include <vector>

namespace Harnwick {

class WebView;

enum class WebPermission { camera, microphone, cameraAndMicrophone, screen, location };

/// What the user asked for a menu on.
struct ContextMenuTarget {
    std::optional<URL> link;
    /// Selected text that cannot be edited.
    bool isSelection = false;
};

struct ContextMenuItem {
    std::string title;
    std::function<void()> action;
};

/// Rules on what a web view may do, and hears what becomes of it. Any of these calls may destroy the view.
/// Without overrides pages load, and get nothing else that they ask for.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;

    /// For every frame, and again for each redirect. No request leaves until the task ends; one that throws cancels.
    virtual Task<NavigationDecision> decideNavigation(NavigationAction) { co_return NavigationDecision::allow(); }
    /// A page asks for a window of its own, with a script or a link. A view made just now with this one as its
    /// `WebViewConfiguration::opener` becomes that window, and the engine itself loads the address in it, asking
    /// that view's delegate first; without one the page gets no window.
    virtual WebView* didRequestNewWindow(const NavigationAction&) { return nullptr; }
    /// The page of such a window called `window.close()`. A view that no page opened is never closed by its page.
    virtual void didRequestClose() {}

    // The course of a load in the main frame. A page from the back-forward cache commits without a response.
    virtual void didStartLoad() {}
    /// Scripts and rule lists that are set during this call hold for the new page.
    virtual void didReceiveResponse(const NavigationResponse&) {}
    virtual void didCommitLoad() {}
    virtual void didFinishLoad() {}
    virtual void didFailLoad(const LoadError&, const std::optional<URL>& /*address*/) {}
    virtual void didLoseWebProcess() {}

    /// The address, title, progress, history or full-screen state may have changed.
    virtual void didChangeState() {}
    virtual void didChangeIcon() {}

    /// The download is cancelled unless it is kept.
    virtual void didStartDownload(WebDownload) {}
    virtual Task<bool> decidePermission(WebPermission) { co_return false; }
    /// Entries to stand above the engine's own, of which those for links are left out.
    virtual std::vector<ContextMenuItem> contextMenuItems(const ContextMenuTarget&) { return {}; }
};

} // namespace Harnwick
