#pragma once

#include "Platform/Web/Engine/Conversions.h"
#include "Platform/Web/WebView.h"

namespace Harnwick {

/// The scripts, rule lists and message handlers of one view. Only differences are sent to the web process.
///
/// The engine runs the page of a window with the scripts and handlers of its opener's view, whichever it is given; the
/// messages that the window's scripts send to ours still reach the window's own handlers.
class UserContent : Pinned {
public:
    WebKitUserContentManager* manager() const { return manager_.get(); }
    /// The view whose messages come here. Before the first handler.
    void serve(WebKitWebView* view) { view_ = view; }

    void setScripts(std::vector<UserScript>);
    void setRuleLists(std::vector<ContentRuleList>);
    void addMessageHandler(const std::string& name, ScriptWorld, WebView::MessageHandler);

private:
    GRef<WebKitUserContentManager> manager_ = adopt(webkit_user_content_manager_new());
    std::vector<UserScript> scripts_;
    std::vector<ContentRuleList> ruleLists_;
    WebKitWebView* view_ = nullptr;
    std::vector<Subscription> messageHandlers_;
};

} // namespace Harnwick
