#include "Platform/GLib/GSignal.h"

#include "Platform/GLib/GRef.h"

namespace Harnwick {

Subscription Detail::disconnectOnEnd(gpointer instance, gulong handler) {
    auto* weak = new GWeakRef;
    g_weak_ref_init(weak, instance);
    return Subscription::endingWith([weak, handler] {
        const auto object = adopt(static_cast<GObject*>(g_weak_ref_get(weak)));
        if (object && g_signal_handler_is_connected(object.get(), handler))
            g_signal_handler_disconnect(object.get(), handler);
        g_weak_ref_clear(weak);
        delete weak;
    });
}

} // namespace Harnwick
