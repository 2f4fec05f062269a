#include "Platform/Web/Engine/InterfaceClient.h"

#include "Platform/Base/Containers.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/GLib/GSignal.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

std::optional<WebPermission> permissionFor(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
        return WebPermission::location;
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
        return std::nullopt;

    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media))
        return WebPermission::screen;
    if (!webkit_user_media_permission_is_for_video_device(media))
        return WebPermission::microphone;
    return webkit_user_media_permission_is_for_audio_device(media) ? WebPermission::cameraAndMicrophone
                                                                   : WebPermission::camera;
}

void removeLinkItems(WebKitContextMenu* menu) {
    constexpr WebKitContextMenuAction linkActions[] = {
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    };
    for (auto position = webkit_context_menu_get_n_items(menu); position-- > 0;) {
        auto* item = webkit_context_menu_get_item_at_position(menu, position);
        if (contains(linkActions, webkit_context_menu_item_get_stock_action(item)))
            webkit_context_menu_remove(menu, item);
    }
}

} // namespace

template <typename Handler>
void InterfaceClient::on(gpointer instance, const char* signal, Handler handler) {
    signals_.push_back(subscribe(instance, signal, std::move(handler)));
}

InterfaceClient::InterfaceClient(WebKitWebView* view, WebViewDelegate& delegate) : delegate_(delegate) {
    followState(view);
    on(view, "permission-request", [this](WebKitPermissionRequest* request) -> gboolean {
        // The engine grants pointer lock itself, and says how to leave it.
        if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
            return false;
        tasks_.spawn(decidePermission(GRef(request)));
        return true;
    });
    on(view, "context-menu", [this](WebKitContextMenu* menu, WebKitHitTestResult* hit) -> gboolean {
        extendMenu(menu, hit);
        return false;
    });
    on(webkit_web_view_get_network_session(view), "download-started", [this, view](WebKitDownload* download) {
        if (webkit_download_get_web_view(download) == view)
            delegate_.didStartDownload(WebDownload(download));
    });
}

void InterfaceClient::followState(WebKitWebView* view) {
    for (const char* signal : {"notify::uri", "notify::title", "notify::is-loading", "notify::estimated-load-progress"})
        on(view, signal, [this](GParamSpec*) { delegate_.didChangeState(); });
    on(webkit_web_view_get_back_forward_list(view), "changed",
       [this](WebKitBackForwardListItem*, gpointer) { delegate_.didChangeState(); });
    on(view, "notify::favicon", [this](GParamSpec*) { delegate_.didChangeIcon(); });

    for (const bool isEntering : {true, false}) {
        on(view, isEntering ? "enter-fullscreen" : "leave-fullscreen", [this, isEntering]() -> gboolean {
            isFullScreen_ = isEntering;
            delegate_.didChangeState();
            return false;
        });
    }
}

Task<> InterfaceClient::decidePermission(GRef<WebKitPermissionRequest> request) {
    ScopeExit deny([&] { webkit_permission_request_deny(request.get()); });
    const auto permission = permissionFor(request.get());
    if (permission && co_await delegate_.decidePermission(*permission)) {
        deny.dismiss();
        webkit_permission_request_allow(request.get());
    }
}

void InterfaceClient::extendMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
    const auto items = delegate_.contextMenuItems({
        .link = urlFrom(webkit_hit_test_result_get_link_uri(hit)),
        .isSelection =
            webkit_hit_test_result_context_is_selection(hit) && !webkit_hit_test_result_context_is_editable(hit),
    });

    removeLinkItems(menu);
    if (!items.empty() && webkit_context_menu_get_n_items(menu) > 0)
        webkit_context_menu_prepend(menu, webkit_context_menu_item_new_separator());

    menuActions_.clear();
    for (int position = 0; const auto& item : items) {
        const auto action = adopt(g_simple_action_new(fmt::format("item-{}", position).c_str(), nullptr));
        menuActions_.push_back(subscribe(action.get(), "activate", [run = item.action](GVariant*) { run(); }));
        auto* entry = webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), item.title.c_str(), nullptr);
        webkit_context_menu_insert(menu, entry, position++);
    }
}

} // namespace Harnwick
