// The engine loads this into each web process, where it sees every request of a page, for every frame and redirect,
// before a byte of it leaves: the one place where the browser's policy holds for requests whatever the page did.

#include "Features/Privacy/RequestPrivacy.h"
#include "Platform/GLib/GRef.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Web/WebProcessExtension.h"
#include "Programs/WebExtension/UserActivation.h"

#include <webkit/webkit-web-process-extension.h>

namespace Harnwick {
namespace {

WebProcessExtension::Settings settings;
std::string tokenKey;

void initialize(GVariant* data) {
    if (data && g_variant_is_of_type(data, G_VARIANT_TYPE(WebProcessExtension::initializationType))) {
        gboolean signalsGlobalPrivacyControl = false;
        const gchar* key = nullptr;
        g_variant_get(data, WebProcessExtension::initializationType, &signalsGlobalPrivacyControl, &key);
        settings.signalsGlobalPrivacyControl = signalsGlobalPrivacyControl;
        tokenKey = key ? key : "";
        g_free(const_cast<gchar*>(key));
    }
}

void take(GVariant* parameters) {
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(WebProcessExtension::settingsType))) {
        gboolean signalsGlobalPrivacyControl = false;
        g_variant_get(parameters, WebProcessExtension::settingsType, &signalsGlobalPrivacyControl);
        settings.signalsGlobalPrivacyControl = signalsGlobalPrivacyControl;
    }
}

void protect(WebKitURIRequest* request) {
    auto* headers = webkit_uri_request_get_http_headers(request);
    const auto destination = URL::parse(webkit_uri_request_get_uri(request));
    // Addresses that are not sent over HTTP, such as data:, have no headers.
    if (!headers || !destination)
        return;
    if (const char* sent = soup_message_headers_get_one(headers, "Referer")) {
        if (const auto referrer = RequestPrivacy::referrer(sent, *destination))
            soup_message_headers_replace(headers, "Referer", referrer->c_str());
        else
            soup_message_headers_remove(headers, "Referer");
    }
    if (settings.signalsGlobalPrivacyControl)
        soup_message_headers_replace(headers, RequestPrivacy::globalPrivacyControlHeader.data(),
                                     RequestPrivacy::globalPrivacyControlValue.data());
}

/// A local page's loads of files outside its own folder. The page's own document is the request of its address.
bool refuses(WebKitWebPage* page, WebKitURIRequest* request) {
    const char* shown = webkit_web_page_get_uri(page);
    const auto document = URL::parse(shown ? shown : "");
    const auto wanted = URL::parse(webkit_uri_request_get_uri(request));
    if (!document || !wanted || wanted->withFragment(std::nullopt) == document->withFragment(std::nullopt))
        return false;
    return !RequestPrivacy::mayLoad(*document, *wanted);
}

/// Tells our scripts in each frame which page they run in, which the browser cannot tell from their messages. The
/// pages of one process share the browser's scripts, which run only where they name the page that they are for.
void namePages() {
    // Made before any page, it is the world that the browser's scripts of that name run in.
    auto* world = webkit_script_world_new_with_name(WebProcessExtension::clientWorld);
    connect(world, "window-object-cleared", [world](WebKitWebPage* page, WebKitFrame* frame) {
        const auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, world));
        const auto identifier =
            adopt(jsc_value_new_number(context.get(), static_cast<double>(webkit_web_page_get_id(page))));
        jsc_context_set_value(context.get(), WebProcessExtension::pageGlobal, identifier.get());
    });
    UserActivation::watch(world);
    // Before any script of the page's own, which can then neither change nor remove it.
    auto* pageWorld = webkit_script_world_get_default();
    connect(pageWorld, "window-object-cleared", [pageWorld](WebKitWebPage* page, WebKitFrame* frame) {
        const auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, pageWorld));
        const auto global = adopt(jsc_context_get_global_object(context.get()));
        const auto token = WebProcessExtension::pageToken(tokenKey, webkit_web_page_get_id(page));
        const auto value = adopt(jsc_value_new_string(context.get(), token.c_str()));
        jsc_value_object_define_property_data(global.get(), WebProcessExtension::pageTokenGlobal,
                                              static_cast<JSCValuePropertyFlags>(0), value.get());
    });
}

} // namespace
} // namespace Harnwick

extern "C" G_MODULE_EXPORT void
webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* extension, GVariant* data) {
    using namespace Harnwick;
    initialize(data);
    namePages();
    connect(extension, "user-message-received", [](WebKitUserMessage* message) {
        if (std::string_view(webkit_user_message_get_name(message)) == WebProcessExtension::settingsMessage)
            take(webkit_user_message_get_parameters(message));
    });
    connect(extension, "page-created", [](WebKitWebPage* page) {
        UserActivation::serve(page);
        // Refusing the request of the page's own document would replace the page with an empty one, so only those
        // of what the page loads are refused.
        connect(page, "send-request", [page](WebKitURIRequest* request, WebKitURIResponse*) -> gboolean {
            if (refuses(page, request))
                return true;
            protect(request);
            return false;
        });
    });
}
