#pragma once

#include "Platform/Base/Subscription.h"

#include <glib-object.h>

#include <utility>

namespace Harnwick {

namespace Detail {

template <typename Handler, typename Result, typename... Arguments>
gulong connectSignal(gpointer instance, const char* signal, Handler handler, GConnectFlags flags,
                     Result (Handler::*)(Arguments...) const) {
    const auto call = [](gpointer, Arguments... arguments, gpointer data) noexcept -> Result {
        return (*static_cast<Handler*>(data))(arguments...);
    };
    const auto destroy = [](gpointer data, GClosure*) { delete static_cast<Handler*>(data); };
    return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(+call), new Handler(std::move(handler)),
                                 destroy, flags);
}

Subscription disconnectOnEnd(gpointer instance, gulong handler);

} // namespace Detail

/// Connects a lambda for the life of `instance`. The lambda must not throw, and must declare exactly the
/// signal's parameters without the instance and the user data: `(GParamSpec*)` for "notify::…".
template <typename Handler>
gulong connect(gpointer instance, const char* signal, Handler handler, GConnectFlags flags = G_CONNECT_DEFAULT) {
    return Detail::connectSignal(instance, signal, std::move(handler), flags, &Handler::operator());
}

/// Like `connect`, for a handler that must end before `instance` does.
template <typename Handler>
Subscription subscribe(gpointer instance, const char* signal, Handler handler) {
    return Detail::disconnectOnEnd(instance, connect(instance, signal, std::move(handler)));
}

} // namespace Harnwick
