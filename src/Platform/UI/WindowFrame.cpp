#include "Platform/UI/WindowFrame.h"

#include "Platform/Text/Text.h"
#include "Platform/UI/Controls.h"

namespace Harnwick::UI::WindowFrame {
namespace {

constexpr const char* coveredStyle = "covered";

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

} // namespace

View around(const View& content) {
    const View toasts(adw_toast_overlay_new());
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(toasts.widget()), content.widget());
    const auto cover = VStack(0, {}).style("window-cover").identifier("privacy.inactiveWindow");
    return Overlay(toasts, {cover.spokenAs("Browser contents hidden").visible(false)});
}

View of(GtkWindow* window) {
    return View(ADW_IS_WINDOW(window) ? adw_window_get_content(ADW_WINDOW(window))
                                      : adw_application_window_get_content(ADW_APPLICATION_WINDOW(window)));
}

void addToast(GtkWindow* window, const std::string& text) {
    for (auto* over : windowsOver(window)) {
        if (hasFrame(over)) {
            addToast(over, text);
            return;
        }
    }
    auto* toast = adw_toast_new(escapedMarkup(asOneLine(text)).c_str());
    adw_toast_set_timeout(toast, 3);
    adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(gtk_overlay_get_child(GTK_OVERLAY(of(window).widget()))), toast);
}

void setCovered(GtkWindow* window, bool isCovered) {
    (isCovered ? gtk_widget_add_css_class : gtk_widget_remove_css_class)(GTK_WIDGET(window), coveredStyle);
    if (hasFrame(window))
        gtk_widget_set_visible(gtk_widget_get_last_child(of(window).widget()), isCovered);
    for (auto* over : windowsOver(window))
        setCovered(over, isCovered);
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
    setCovered(window, gtk_widget_has_css_class(GTK_WIDGET(parent), coveredStyle));
    on(view, window, "notify::is-active", [](GParamSpec*) { modalActivity().changed(); });
    gtk_window_present(window);
    return Subscription::endingWith([view] {
        retire(view.widget());
        gtk_window_destroy(GTK_WINDOW(view.widget()));
        modalActivity().changed();
    });
}

} // namespace Harnwick::UI::WindowFrame
