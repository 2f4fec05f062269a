#pragma once

#include "Platform/Web/Engine/Conversions.h"
#include "Platform/Web/WebView.h"

namespace Harnwick {

/// The scripts, rule lists and message handlers of one view. Only differences are sent to the web process.
class UserContent : Pinned {
public:
    WebKitUserContentManager* manager() const { return manager_.get(); }

    void setScripts(std::vector<UserScript>);
    void setRuleLists(std::vector<ContentRuleList>);
    void addMessageHandler(const std::string& name, ScriptWorld, WebView::MessageHandler);

private:
    GRef<WebKitUserContentManager> manager_ = adopt(webkit_user_content_manager_new());
    std::vector<UserScript> scripts_;
    std::vector<ContentRuleList> ruleLists_;
    std::vector<Subscription> messageHandlers_;
};

} // namespace Harnwick
