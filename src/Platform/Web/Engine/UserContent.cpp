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

void answer(const WebView::MessageHandler& handler, JSCValue* body, WebKitScriptMessageReply* reply) {
    const GRef<JSCContext> context(jsc_value_get_context(body));
    std::string literal = "null";
    try {
        literal = jsonText(handler(jsonFrom(body)));
    } catch (const std::exception&) {
        // The body comes from a page; one that the handler cannot read gets no answer worth having.
    }
    const auto value = adopt(jsc_value_new_from_json(context.get(), literal.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

} // namespace

void UserContent::setScripts(std::vector<UserScript> scripts) {
    if (scripts == scripts_)
        return;
    scripts_ = std::move(scripts);
    webkit_user_content_manager_remove_all_scripts(manager());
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
    const auto signal = "script-message-with-reply-received::" + name;
    messageHandlers_.push_back(
        subscribe(manager(), signal.c_str(),
                  [handler = std::move(handler)](JSCValue* body, WebKitScriptMessageReply* reply) -> gboolean {
                      answer(handler, body, reply);
                      return true;
                  }));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager(), name.c_str(), nameOf(world));
}

} // namespace Harnwick
