#include "Platform/Web/Engine/UserContent.h"

#include "Platform/Base/Containers.h"
#include "Platform/GLib/GSignal.h"

namespace Harnwick {

namespace {

Handle<WebKitUserScript, webkit_user_script_unref> engineScriptFor(const UserScript& script) {
    const auto frames = script.frames == UserScript::Frames::all ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                                 : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    const auto time = script.time == UserScript::Time::documentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                                     : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
    const char* source = script.source.c_str();
    const char* world = nameOf(script.world);
    return Handle<WebKitUserScript, webkit_user_script_unref>(
        world ? webkit_user_script_new_for_world(source, frames, time, world, nullptr, nullptr)
              : webkit_user_script_new(source, frames, time, nullptr, nullptr));
}

/// Our scripts send through this, with the page that the web process extension gave their world: that of the view in
/// whose page they run.
constexpr const char* senderScript =
    "window.hwkxPost = (name, body) =>"
    " window.webkit.messageHandlers[name].postMessage({ sender: window.hwkxPage ?? null, body });";

void answer(const WebView::MessageHandler& handler, const JSON& body, JSCContext* context,
            WebKitScriptMessageReply* reply) {
    std::string literal = "null";
    try {
        literal = jsonText(handler(body));
    } catch (const std::exception&) {
        // The body comes from a page; one that the handler cannot read gets no answer worth having.
    }
    const auto value = adopt(jsc_value_new_from_json(context, literal.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

} // namespace

void UserContent::setScripts(std::vector<UserScript> scripts) {
    if (scripts == scripts_)
        return;
    scripts_ = std::move(scripts);
    webkit_user_content_manager_remove_all_scripts(manager());
    const UserScript sender{
        .source = senderScript, .world = ScriptWorld::client, .time = UserScript::Time::documentStart};
    webkit_user_content_manager_add_script(manager(), engineScriptFor(sender).get());
    for (const auto& script : scripts_)
        webkit_user_content_manager_add_script(manager(), engineScriptFor(script).get());
}

void UserContent::setRuleLists(std::vector<ContentRuleList> lists) {
    // Adding replaces a list of the same identifier, and comes first so that no request slips through in between.
    for (const auto& list : lists) {
        if (!contains(ruleLists_, list))
            webkit_user_content_manager_add_filter(manager(), list.filter());
    }
    const auto identifiers = mapped(lists, &ContentRuleList::identifier);
    for (const auto& list : ruleLists_) {
        if (!contains(identifiers, list.identifier()))
            webkit_user_content_manager_remove_filter(manager(), list.filter());
    }
    ruleLists_ = std::move(lists);
}

void UserContent::addMessageHandler(const std::string& name, ScriptWorld world, WebView::MessageHandler handler) {
    // A window's page posts to its opener's manager, which holds the handlers of the opener and of each of its windows.
    auto* manager = view_ ? webkit_web_view_get_user_content_manager(view_) : this->manager();
    const bool ownsManager = manager == this->manager();
    const auto signal = "script-message-with-reply-received::" + name;
    messageHandlers_.push_back(subscribe(
        manager, signal.c_str(),
        [handler = std::move(handler), view = view_, ownsManager, world](JSCValue* value,
                                                                         WebKitScriptMessageReply* reply) -> gboolean {
            const auto body = jsonFrom(value);
            // A page's own scripts could name any page, so only ours are told apart.
            const bool isSent = world == ScriptWorld::client && body.is_object() && body.size() == 2 &&
                                body.contains("sender") && body.contains("body");
            const auto sender = isSent ? memberAs<double>(body, "sender") : std::nullopt;
            if (sender ? !view || *sender != static_cast<double>(webkit_web_view_get_page_id(view)) : !ownsManager)
                return false;
            answer(handler, isSent ? memberOf(body, "body") : body, jsc_value_get_context(value), reply);
            return true;
        }));
    if (ownsManager)
        webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nameOf(world));
}

} // namespace Harnwick
