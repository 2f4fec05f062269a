#pragma once

#include "Platform/Web/Engine/Conversions.h"
#include "Platform/Web/WebView.h"

namespace Harnwick {

/// The scripts, rule lists and message handlers of one view. Only differences are sent to the web process.
///
/// The engine runs the page of a window with the user content manager of its opener's view, whichever it is given.
/// So each view puts its scripts in the manager that its page uses, each to run only in its own page, and takes
/// only the messages that its own page sends. Rule lists hold for the whole manager: a window keeps its opener's.
class UserContent : Pinned {
public:
    ~UserContent();

    WebKitUserContentManager* manager() const { return manager_.get(); }
    /// The view whose scripts and messages these are. Before the first script or handler.
    void serve(WebKitWebView* view);

    /// Whether the view's page runs with this manager, shared with no other view so far.
    bool ownsPageManager() const { return pageManager() == manager() && windows_.empty(); }
    /// The views of the windows that run with this manager too, whose pages this view's scripts keep out of. Again
    /// whenever one of those pages is named anew.
    void setWindows(std::vector<WebKitWebView*>);

    void setScripts(std::vector<UserScript>);
    void setRuleLists(std::vector<ContentRuleList>);
    void addMessageHandler(const std::string& name, ScriptWorld, WebView::MessageHandler);

private:
    using EngineScript = Handle<WebKitUserScript, webkit_user_script_unref>;

    /// The manager that the engine runs the view's page with.
    WebKitUserContentManager* pageManager() const;
    EngineScript engineScriptFor(const UserScript&) const;
    /// Replaces this view's scripts in the manager with `scripts_`, as they are to run now.
    void installScripts();

    GRef<WebKitUserContentManager> manager_ = adopt(webkit_user_content_manager_new());
    std::vector<UserScript> scripts_;
    std::vector<EngineScript> engineScripts_;
    std::vector<ContentRuleList> ruleLists_;
    WebKitWebView* view_ = nullptr;
    std::vector<WebKitWebView*> windows_;
    std::vector<Subscription> messageHandlers_;
    Subscription pageRenamed_;
};

} // namespace Harnwick
