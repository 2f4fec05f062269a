#include "Platform/Web/Engine/PageFocus.h"

#include "Platform/GLib/GSignal.h"

namespace Harnwick::PageFocus {
namespace {

constexpr const char* chainKey = "harnwick-page-focus-chain";

/// Of one window.
class Chain {
public:
    ~Chain() { remember(nullptr); }

    /// The Tab that a page got last. A page that has no stop left moves the focus on past itself, and then hands
    /// the same key back to the window, which must not move it once more.
    void remember(GdkEvent* event) {
        if (event)
            gdk_event_ref(event);
        if (pageTab_)
            gdk_event_unref(pageTab_);
        pageTab_ = event;
    }

    bool isPageTab(GdkEvent* event) const { return event && event == pageTab_; }

private:
    GdkEvent* pageTab_ = nullptr;
};

bool isTab(guint key, GdkModifierType held) {
    return (key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab || key == GDK_KEY_ISO_Left_Tab) &&
           (held & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) == 0;
}

bool isWithinPage(GtkWidget* widget) {
    return widget && (WEBKIT_IS_WEB_VIEW(widget) || gtk_widget_get_ancestor(widget, WEBKIT_TYPE_WEB_VIEW));
}

GdkEvent* eventOf(GtkEventController* keys) {
    return gtk_event_controller_get_current_event(keys);
}

/// A Tab that the window's controls leave alone moves the focus on as the window would; when that puts it on a page,
/// the page gets the same key, which takes it on to the page's first stop, or with Shift its last, rather than to
/// the page as a whole. A page with no stop hands the focus on at once.
void enterPagesByTab(GtkWidget* root) {
    if (g_object_get_data(G_OBJECT(root), chainKey))
        return;
    auto* chain = new Chain;
    g_object_set_data_full(G_OBJECT(root), chainKey, chain, [](gpointer data) { delete static_cast<Chain*>(data); });

    auto* toPage = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(toPage, GTK_PHASE_CAPTURE);
    connect(toPage, "key-pressed", [root, chain, toPage](guint key, guint, GdkModifierType held) -> gboolean {
        if (isTab(key, held) && isWithinPage(gtk_root_get_focus(GTK_ROOT(root))))
            chain->remember(eventOf(toPage));
        return FALSE;
    });
    gtk_widget_add_controller(root, toPage);

    auto* unused = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(unused, GTK_PHASE_BUBBLE);
    connect(unused, "key-pressed", [root, chain, unused](guint key, guint, GdkModifierType held) -> gboolean {
        if (!isTab(key, held))
            return FALSE;
        if (chain->isPageTab(eventOf(unused)))
            return TRUE;
        if (isWithinPage(gtk_root_get_focus(GTK_ROOT(root))))
            return FALSE;
        const bool isBackward = key == GDK_KEY_ISO_Left_Tab || (held & GDK_SHIFT_MASK) != 0;
        g_signal_emit_by_name(root, "move-focus", isBackward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
        if (auto* focus = gtk_root_get_focus(GTK_ROOT(root)); focus && WEBKIT_IS_WEB_VIEW(focus)) {
            chain->remember(eventOf(unused));
            gtk_event_controller_key_forward(GTK_EVENT_CONTROLLER_KEY(unused), focus);
        }
        return TRUE;
    });
    gtk_widget_add_controller(root, unused);
}

} // namespace

void joinFocusChain(WebKitWebView* view) {
    connect(view, "map", [view] {
        // The engine's own text view inside the page, there for text input, is no stop: a focus that moved on into
        // it, as past the page's last stop, would stay there for good.
        for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(view)); child;
             child = gtk_widget_get_next_sibling(child)) {
            if (GTK_IS_TEXT_VIEW(child))
                gtk_widget_set_can_focus(child, FALSE);
        }
        enterPagesByTab(GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(view))));
    });
}

} // namespace Harnwick::PageFocus
