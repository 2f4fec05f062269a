#pragma once

#include "Platform/Async/TaskScope.h"
#include "Platform/Web/Engine/Conversions.h"
#include "Platform/Web/WebViewDelegate.h"

namespace Harnwick {

/// Brings a page's dealings with the user to a delegate: its state, permissions, downloads and context menu.
/// Script dialogs, file choosers and HTTP authentication are left to the engine.
class InterfaceClient : Pinned {
public:
    InterfaceClient(WebKitWebView*, WebViewDelegate&);

    bool isFullScreen() const { return isFullScreen_; }

private:
    template <typename Handler>
    void on(gpointer instance, const char* signal, Handler);
    void followState(WebKitWebView*);
    Task<> decidePermission(GRef<WebKitPermissionRequest>);
    void extendMenu(WebKitContextMenu*, WebKitHitTestResult*);

    WebViewDelegate& delegate_;
    bool isFullScreen_ = false;
    std::vector<Subscription> menuActions_;
    std::vector<Subscription> signals_;
    TaskScope tasks_;
};

} // namespace Harnwick
