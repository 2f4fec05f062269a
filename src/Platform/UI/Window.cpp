#include "Platform/UI/Window.h"

#include "Platform/Text/Text.h"
#include "Platform/UI/WindowFrame.h"

namespace Harnwick::UI {
namespace {

GtkApplication* application() {
    return GTK_APPLICATION(g_application_get_default());
}

GtkWindow* native(const View& window) {
    return GTK_WINDOW(window.widget());
}

/// True from the moment the system announces a suspend until it has woken from it.
Observable<bool>& isSuspending() {
    static Observable<bool> suspending;
    static const bool isWatching = [] {
        // Without a system bus, or without logind on it, no suspend is ever announced.
        g_bus_get(
            G_BUS_TYPE_SYSTEM, nullptr,
            [](GObject*, GAsyncResult* result, gpointer) {
                auto* bus = g_bus_get_finish(result, nullptr);
                if (!bus)
                    return;
                g_dbus_connection_signal_subscribe(
                    bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                    "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                    [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                       gpointer) {
                        gboolean isStarting = FALSE;
                        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
                            g_variant_get(parameters, "(b)", &isStarting);
                        isSuspending().set(isStarting != FALSE);
                    },
                    nullptr, nullptr);
            },
            nullptr);
        return true;
    }();
    (void)isWatching;
    return suspending;
}

bool isOutOfSight(GtkWindow* window) {
    gboolean isScreenLocked = FALSE;
    g_object_get(application(), "screensaver-active", &isScreenLocked, nullptr);
    auto* surface = gtk_native_get_surface(GTK_NATIVE(window));
    return isScreenLocked || isSuspending().get() ||
           (surface && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED));
}

} // namespace

Window::Window(Size size, Size minimum, Action onCloseRequest)
    : window_(adw_application_window_new(application())), slot_(adw_bin_new()) {
    auto* window = native(window_.minimumSize(minimum));
    gtk_window_set_default_size(window, size.width, size.height);
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), WindowFrame::around(slot_).widget());
    // A group of its own, so that a sheet holds up only its own window.
    gtk_window_group_add_window(adopt(gtk_window_group_new()).get(), window);

    on(window_, window, "close-request", [this, onCloseRequest = std::move(onCloseRequest)]() -> gboolean {
        pendingClose_ = Timer::once(0s, onCloseRequest);
        return TRUE;
    });
    on(window_, window, "notify::fullscreened",
       [this, window](GParamSpec*) { isFullScreen_.set(gtk_window_is_fullscreen(window)); });

    const auto changed = [this](GParamSpec*) { updatePhase(); };
    on(window_, window, "notify::is-active", changed);
    on(window_, application(), "notify::screensaver-active", changed);
    on(window_, window, "realize",
       [=, this] { on(window_, gtk_native_get_surface(GTK_NATIVE(window)), "notify::state", changed); });
    window_.keep(
        onChange([] { return WindowFrame::modalActivity().read(); }, [this](std::uint64_t) { updatePhase(); }));
    window_.keep(onChange([] { return isSuspending().get(); }, [this](bool) { updatePhase(); }));
}

Window::~Window() {
    retire(window_.widget());
    gtk_window_destroy(native(window_));
}

void Window::setContent(const View& content) {
    if (auto* old = adw_bin_get_child(ADW_BIN(slot_.widget())))
        retire(old);
    adw_bin_set_child(ADW_BIN(slot_.widget()), content.widget());
}

void Window::setTitle(const std::string& title) {
    gtk_window_set_title(native(window_), Text::repaired(asOneLine(title)).c_str());
}

void Window::present() {
    gtk_window_present(native(window_));
}

void Window::requestClose() {
    gtk_window_close(native(window_));
}

void Window::setFullScreen(bool isFullScreen) {
    (isFullScreen ? gtk_window_fullscreen : gtk_window_unfullscreen)(native(window_));
}

void Window::setCovered(bool isCovered) {
    WindowFrame::setCovered(native(window_), isCovered);
}

void Window::setGate(const View& gate) {
    WindowFrame::setGate(native(window_), gate);
}

void Window::updatePhase() {
    const auto current = [window = native(window_)] {
        if (isOutOfSight(window))
            return ScenePhase::background;
        return WindowFrame::isActive(window) ? ScenePhase::active : ScenePhase::inactive;
    };
    // While the focus passes between a window and its sheet, neither has it for a moment.
    if (current() == ScenePhase::inactive)
        pendingPhase_ = Timer::once(250ms, [this, current] { phase_.set(current()); });
    else
        phase_.set(current());
}

} // namespace Harnwick::UI
