#include "Platform/Web/Engine/Conversions.h"

#include "Platform/Web/WebProcessExtension.h"

namespace Harnwick {

namespace {

NavigationType typeFrom(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::formSubmission;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::formResubmission;
    default: return NavigationType::other;
    }
}

LoadError::Kind kindOf(const GError& error) {
    using enum LoadError::Kind;
    // The engine sends this code, but has no public name for it.
    constexpr int blockedByContentBlocker = 104;
    const struct {
        GQuark domain;
        int code;
        LoadError::Kind kind;
    } known[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, cancelled},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, cancelled},
        {WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD, cancelled},
        {WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER, cancelled},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, cancelled},
        {WEBKIT_POLICY_ERROR, blockedByContentBlocker, blockedByRuleList},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, refused},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, offline},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, offline},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, offline},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, badAddress},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, badAddress},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, timedOut},
    };
    for (const auto& row : known) {
        if (g_error_matches(&error, row.domain, row.code))
            return row.kind;
    }
    if (error.domain == G_TLS_ERROR)
        return secureConnection;
    if (error.domain != G_RESOLVER_ERROR)
        return other;
    // Without a network no name resolves, so the fault is not the name's.
    return g_network_monitor_get_network_available(g_network_monitor_get_default()) ? hostNotFound : offline;
}

} // namespace

std::optional<URL> urlFrom(const char* uri) {
    return uri ? URL::parse(uri) : std::nullopt;
}

std::optional<NavigationAction> actionFrom(WebKitNavigationAction* action) {
    auto* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    auto url = uri && *uri ? URL::parse(uri) : URL();
    if (!url)
        return std::nullopt;

    const char* method = webkit_uri_request_get_http_method(request);
    const auto type = typeFrom(webkit_navigation_action_get_navigation_type(action));
    const bool isRedirect = webkit_navigation_action_is_redirect(action);
    const bool hasUserGesture = webkit_navigation_action_is_user_gesture(action);
    // The engine sets the referrer of the document that asked, as that document's policy allows, before it asks.
    auto* headers = webkit_uri_request_get_http_headers(request);
    const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const bool isNewTabClick = webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE ||
                               (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK);
    return NavigationAction{
        .url = std::move(*url),
        .method = method ? method : "GET",
        .type = type,
        .isRedirect = isRedirect,
        .hasUserGesture = hasUserGesture,
        .asksForNewTab = type == NavigationType::link && hasUserGesture && isNewTabClick && !isRedirect,
        .referrer = referrer && *referrer ? URL::parse(referrer) : std::nullopt,
    };
}

LoadError loadErrorFrom(const GError& error) {
    return {kindOf(error), copyString(error.message)};
}

const char* nameOf(ScriptWorld world) {
    return world == ScriptWorld::client ? WebProcessExtension::clientWorld : nullptr;
}

JSON jsonFrom(JSCValue* value) {
    const auto text = takeString(jsc_value_to_json(value, 0));
    jsc_context_clear_exception(jsc_value_get_context(value));
    return parseJSON(text).value_or(JSON());
}

} // namespace Harnwick
