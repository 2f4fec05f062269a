#include "Platform/UI/WindowFrame.h"

#include "Platform/Text/Text.h"
#include "Platform/UI/Controls.h"

namespace Harnwick::UI::WindowFrame {
namespace {

constexpr const char* coveredStyle = "covered";
constexpr const char* gatedStyle = "gated";
constexpr const char* gateSlotName = "window-gate";

std::vector<GtkWindow*> windowsOver(GtkWindow* parent) {
    std::vector<GtkWindow*> windows;
    auto* all = gtk_window_get_toplevels();
    for (guint index = 0; index < g_list_model_get_n_items(all); ++index) {
        const auto window = adopt(GTK_WINDOW(g_list_model_get_item(all, index)));
        if (gtk_window_get_transient_for(window.get()) == parent)
            windows.push_back(window.get());
    }
    return windows;
}

bool hasFrame(GtkWindow* window) {
    return ADW_IS_WINDOW(window) || ADW_IS_APPLICATION_WINDOW(window);
}

bool hasStyle(GtkWindow* window, const char* style) {
    return gtk_widget_has_css_class(GTK_WIDGET(window), style);
}

/// What stands over a window's sheets and alerts: its own cover, or its gate.
bool hidesWhatIsOver(GtkWindow* window) {
    return hasStyle(window, coveredStyle) || hasStyle(window, gatedStyle);
}

bool isGated(GtkWindow* window) {
    for (; window; window = gtk_window_get_transient_for(window)) {
        if (hasStyle(window, gatedStyle))
            return true;
    }
    return false;
}

void showWindowsOver(GtkWindow* window, bool isShown) {
    for (auto* over : windowsOver(window)) {
        if (isShown)
            gtk_window_present(over);
        else
            gtk_widget_set_visible(GTK_WIDGET(over), FALSE);
        showWindowsOver(over, isShown);
    }
}

/// What a toast of a topic keeps of it: the topic's own quark, and the overlay that shows it until it is dismissed.
GQuark toastTopicQuark() {
    return g_quark_from_static_string("harnwick-toast-topic");
}

GQuark toastOverlayQuark() {
    return g_quark_from_static_string("harnwick-toast-overlay");
}

GQuark topicQuark(const std::string& topic) {
    return g_quark_from_string(("harnwick-toast-" + topic).c_str());
}

/// None for a window whose content the kit did not frame.
GtkWidget* toastOverlay(GtkWindow* window) {
    auto* content = of(window).widget();
    auto* overlay = GTK_IS_OVERLAY(content) ? gtk_overlay_get_child(GTK_OVERLAY(content)) : nullptr;
    return overlay && ADW_IS_TOAST_OVERLAY(overlay) ? overlay : nullptr;
}

GtkWidget* gateSlot(GtkWindow* window) {
    for (auto* child = gtk_widget_get_first_child(of(window).widget()); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (std::string_view(gtk_widget_get_name(child)) == gateSlotName)
            return child;
    }
    return nullptr;
}

} // namespace

View around(const View& content) {
    const View toasts(adw_toast_overlay_new());
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(toasts.widget()), content.widget());
    const auto cover = VStack(0, {}).style("window-cover").identifier("privacy.inactiveWindow");
    const View gate(adw_bin_new());
    gtk_widget_set_name(gate.widget(), gateSlotName);
    // The cover comes last, so that it also hides the gate while the window is out of focus.
    return Overlay(toasts, {gate.visible(false), cover.spokenAs("Browser contents hidden").visible(false)});
}

View of(GtkWindow* window) {
    return View(ADW_IS_WINDOW(window) ? adw_window_get_content(ADW_WINDOW(window))
                                      : adw_application_window_get_content(ADW_APPLICATION_WINDOW(window)));
}

GObject* addToast(GtkWindow* window, const std::string& text, const std::string& topic, bool isLasting) {
    for (auto* over : windowsOver(window)) {
        if (hasFrame(over))
            return addToast(over, text, topic, isLasting);
    }
    auto* overlay = toastOverlay(window);
    auto* toast = adw_toast_new(escapedMarkup(asOneLine(text)).c_str());
    adw_toast_set_timeout(toast, isLasting ? 0 : 3);
    if (!topic.empty()) {
        // The overlay names the toast of each topic until it is dismissed, which the overlay hears of first: a
        // toast is dismissed once only.
        withdrawTopic(topic);
        const auto quark = topicQuark(topic);
        g_object_set_qdata(G_OBJECT(overlay), quark, toast);
        g_object_set_qdata(G_OBJECT(toast), toastTopicQuark(), GUINT_TO_POINTER(quark));
        auto* shower = new GWeakRef;
        g_weak_ref_init(shower, overlay);
        g_object_set_qdata_full(G_OBJECT(toast), toastOverlayQuark(), shower, [](gpointer weak) {
            g_weak_ref_clear(static_cast<GWeakRef*>(weak));
            delete static_cast<GWeakRef*>(weak);
        });
        g_signal_connect_object(toast, "dismissed", G_CALLBACK(+[](AdwToast* dismissed, GtkWidget* owner) {
                                    const auto quark =
                                        GPOINTER_TO_UINT(g_object_get_qdata(G_OBJECT(dismissed), toastTopicQuark()));
                                    if (g_object_get_qdata(G_OBJECT(owner), quark) == dismissed)
                                        g_object_set_qdata(G_OBJECT(owner), quark, nullptr);
                                    g_object_set_qdata(G_OBJECT(dismissed), toastOverlayQuark(), nullptr);
                                }),
                                overlay, G_CONNECT_DEFAULT);
    }
    adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(overlay), toast);
    return G_OBJECT(toast);
}

bool isCurrentToast(GObject* toast) {
    auto* shower = static_cast<GWeakRef*>(g_object_get_qdata(toast, toastOverlayQuark()));
    const auto overlay = adopt(shower ? static_cast<GObject*>(g_weak_ref_get(shower)) : nullptr);
    const auto quark = GPOINTER_TO_UINT(g_object_get_qdata(toast, toastTopicQuark()));
    return overlay && g_object_get_qdata(overlay.get(), quark) == toast;
}

void withdrawToast(GObject* toast) {
    if (isCurrentToast(toast))
        adw_toast_dismiss(ADW_TOAST(toast));
}

void withdrawTopic(const std::string& topic) {
    const auto quark = topicQuark(topic);
    auto* all = gtk_window_get_toplevels();
    for (guint index = 0; index < g_list_model_get_n_items(all); ++index) {
        const auto window = adopt(GTK_WINDOW(g_list_model_get_item(all, index)));
        auto* overlay = hasFrame(window.get()) ? toastOverlay(window.get()) : nullptr;
        if (auto* earlier = overlay ? g_object_get_qdata(G_OBJECT(overlay), quark) : nullptr)
            adw_toast_dismiss(ADW_TOAST(earlier));
    }
}

void setCovered(GtkWindow* window, bool isCovered) {
    (isCovered ? gtk_widget_add_css_class : gtk_widget_remove_css_class)(GTK_WIDGET(window), coveredStyle);
    if (hasFrame(window))
        gtk_widget_set_visible(gtk_widget_get_last_child(of(window).widget()), isCovered);
    for (auto* over : windowsOver(window))
        setCovered(over, hidesWhatIsOver(window));
}

void setGate(GtkWindow* window, const View& gate) {
    (gate ? gtk_widget_add_css_class : gtk_widget_remove_css_class)(GTK_WIDGET(window), gatedStyle);
    auto* slot = gateSlot(window);
    if (auto* old = adw_bin_get_child(ADW_BIN(slot)))
        retire(old);
    adw_bin_set_child(ADW_BIN(slot), gate ? gate.widget() : nullptr);
    gtk_widget_set_visible(slot, gate ? TRUE : FALSE);
    // Hidden, the content can take no focus and no key, and is not in the accessibility tree.
    gtk_widget_set_visible(gtk_widget_get_first_child(of(window).widget()), gate ? FALSE : TRUE);
    for (auto* over : windowsOver(window))
        setCovered(over, hidesWhatIsOver(window));
    // A sheet or alert would stand over the gate and hold its input, so it goes out of sight until the gate lifts.
    showWindowsOver(window, !gate);
}

bool isActive(GtkWindow* window) {
    return gtk_window_is_active(window) || std::ranges::any_of(windowsOver(window), isActive);
}

Revision& modalActivity() {
    static Revision revision;
    return revision;
}

Subscription presentModal(const View& view, GtkWindow* parent) {
    auto* window = GTK_WINDOW(view.widget());
    gtk_window_set_transient_for(window, parent);
    gtk_window_set_modal(window, TRUE);
    setCovered(window, hidesWhatIsOver(parent));
    on(view, window, "notify::is-active", [](GParamSpec*) { modalActivity().changed(); });
    if (!isGated(parent))
        gtk_window_present(window);
    return Subscription::endingWith([view] {
        retire(view.widget());
        gtk_window_destroy(GTK_WINDOW(view.widget()));
        modalActivity().changed();
    });
}

} // namespace Harnwick::UI::WindowFrame
