#include "Platform/Web/Engine/UserContent.h"

#include "Platform/Base/Containers.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Web/WebProcessExtension.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace Harnwick {

namespace {

/// Our scripts send through this, with the page that the web process extension gave their world: that of the view in
/// whose page they run. Those of the page's world send `{ sender: window.hwkxPageToken ?? null, body }` themselves.
constexpr const char* senderScript =
    "window.hwkxPost = (name, body) =>"
    " window.webkit.messageHandlers[name].postMessage({ sender: window.hwkxPage ?? null, body });";

/// The host of the page's top document, from any of its frames. What it reads, the page cannot change.
constexpr const char* topHostScript =
    "(window === window.top ? location.hostname : (origin => origin.slice(origin.indexOf('://') + 3)"
    ".replace(/:[0-9]+$/, ''))(location.ancestorOrigins[location.ancestorOrigins.length - 1] ?? ''))";

/// The name of the page in the world, as the extension gives it there. None without the extension.
std::optional<std::string> pageNameIn(WebKitWebView* view, ScriptWorld world) {
    if (!view || WebProcessExtension::tokenKey().empty())
        return std::nullopt;
    const auto page = webkit_web_view_get_page_id(view);
    if (world == ScriptWorld::client)
        return std::to_string(page);
    return jsonText(JSON(WebProcessExtension::pageToken(WebProcessExtension::tokenKey(), page)));
}

/// Whether a message's sender, as our scripts name it, is the page of `view`. Null when they named none.
std::optional<bool> isSentBy(WebKitWebView* view, ScriptWorld world, const JSON& sender) {
    if (sender.is_null())
        return std::nullopt;
    if (!view || WebProcessExtension::tokenKey().empty())
        return false;
    const auto page = webkit_web_view_get_page_id(view);
    if (world == ScriptWorld::client)
        return fromJSON<double>(sender) == static_cast<double>(page);
    return fromJSON<std::string>(sender) == WebProcessExtension::pageToken(WebProcessExtension::tokenKey(), page);
}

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

UserContent::~UserContent() {
    // The pages of the windows that share the manager may outlive this view's.
    for (const auto& script : engineScripts_)
        webkit_user_content_manager_remove_script(pageManager(), script.get());
}

void UserContent::serve(WebKitWebView* view) {
    view_ = view;
    // The engine names a page anew when it moves the view to the web process of another site: the scripts that keep
    // to this view's page follow it there.
    pageRenamed_ = subscribe(view, "notify::page-id", [this](GParamSpec*) {
        if (pageManager() != manager() && !engineScripts_.empty())
            installScripts();
    });
}

WebKitUserContentManager* UserContent::pageManager() const {
    return view_ ? webkit_web_view_get_user_content_manager(view_) : manager();
}

UserContent::EngineScript UserContent::engineScriptFor(const UserScript& script) const {
    const auto frames = script.frames == UserScript::Frames::all ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                                 : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    const auto time = script.time == UserScript::Time::documentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                                     : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
    // Where pages of other views run with the manager, in a block, so that the declarations of one view's copy of a
    // script meet none of another's. A window's keep to its own page. The first page's keep out of its windows'
    // pages, and so follow it when the engine moves it to the web process of another site, where it is named anew.
    const auto global =
        script.world == ScriptWorld::client ? WebProcessExtension::pageGlobal : WebProcessExtension::pageTokenGlobal;
    std::optional<std::string> condition;
    if (script.host && !ownsPageManager()) {
        condition = fmt::format("{} === {}", topHostScript, jsonText(JSON(*script.host)));
    } else if (pageManager() != manager()) {
        if (const auto page = pageNameIn(view_, script.world))
            condition = fmt::format("window.{} === {}", global, *page);
    } else if (!windows_.empty()) {
        std::vector<std::string> pages;
        for (auto* window : windows_) {
            if (auto page = pageNameIn(window, script.world))
                pages.push_back(std::move(*page));
        }
        condition = fmt::format("![{}].includes(window.{})", fmt::join(pages, ", "), global);
    }
    const auto source = condition ? fmt::format("if ({}) {{\n{}\n}}", *condition, script.source) : script.source;
    const char* world = nameOf(script.world);
    return EngineScript(world ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, nullptr, nullptr)
                              : webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr));
}

void UserContent::setScripts(std::vector<UserScript> scripts) {
    if (scripts == scripts_)
        return;
    scripts_ = std::move(scripts);
    installScripts();
}

void UserContent::setWindows(std::vector<WebKitWebView*> windows) {
    windows_ = std::move(windows);
    if (!engineScripts_.empty())
        installScripts();
}

void UserContent::installScripts() {
    // Only this view's own: the others that share the manager go on as they were.
    auto* manager = pageManager();
    for (const auto& script : engineScripts_)
        webkit_user_content_manager_remove_script(manager, script.get());
    engineScripts_.clear();
    const UserScript sender{
        .source = senderScript, .world = ScriptWorld::client, .time = UserScript::Time::documentStart};
    engineScripts_.push_back(engineScriptFor(sender));
    for (const auto& script : scripts_)
        engineScripts_.push_back(engineScriptFor(script));
    for (const auto& script : engineScripts_)
        webkit_user_content_manager_add_script(manager, script.get());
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
    auto* manager = pageManager();
    const bool ownsManager = manager == this->manager();
    const auto signal = "script-message-with-reply-received::" + name;
    messageHandlers_.push_back(
        subscribe(manager, signal.c_str(),
                  [handler = std::move(handler), view = view_, ownsManager,
                   world](JSCValue* value, WebKitScriptMessageReply* reply) -> gboolean {
                      const auto body = jsonFrom(value);
                      // Any frame can post here: a page's own scripts could name any page, and without a name the
                      // message is the manager's owner's. A page's own scripts can name only pages that they can reach
                      // already.
                      const bool isSent =
                          body.is_object() && body.size() == 2 && body.contains("sender") && body.contains("body");
                      const auto isOwn = isSent ? isSentBy(view, world, memberOf(body, "sender")) : std::nullopt;
                      if (!isOwn.value_or(ownsManager))
                          return false;
                      answer(handler, isSent ? memberOf(body, "body") : body, jsc_value_get_context(value), reply);
                      return true;
                  }));
    if (ownsManager)
        webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nameOf(world));
}

} // namespace Harnwick
