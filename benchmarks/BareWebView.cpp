// The least that a WebKitGTK browser can be: an empty window with one web view for each address on the command line,
// of which Ctrl+Tab shows the next. The start and tab benchmarks measure Harnwick against it.

#include <webkit/webkit.h>

#include <cstdio>
#include <span>
#include <string_view>

namespace {

void showTitle(GtkStack* stack, GParamSpec*, GtkWindow* window) {
    GtkWidget* view = gtk_stack_get_visible_child(stack);
    const char* title = view ? webkit_web_view_get_title(WEBKIT_WEB_VIEW(view)) : nullptr;
    gtk_window_set_title(window, title ? title : "");
}

gboolean showNext(GtkWidget* window, GVariant*, gpointer) {
    GtkStack* stack = GTK_STACK(gtk_window_get_child(GTK_WINDOW(window)));
    GtkWidget* next = gtk_widget_get_next_sibling(gtk_stack_get_visible_child(stack));
    gtk_stack_set_visible_child(stack, next ? next : gtk_widget_get_first_child(GTK_WIDGET(stack)));
    return TRUE;
}

void showWindow(GtkApplication* application, std::span<char*>* addresses) {
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
    GtkWidget* stack = gtk_stack_new();
    for (const char* address : *addresses) {
        GtkWidget* view = webkit_web_view_new();
        gtk_stack_add_child(GTK_STACK(stack), view);
        g_signal_connect_object(view, "notify::title", G_CALLBACK(+[](GtkWidget*, GParamSpec*, GtkStack* stack) {
                                    showTitle(stack, nullptr, GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(stack))));
                                }),
                                stack, G_CONNECT_DEFAULT);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    }
    g_signal_connect(stack, "notify::visible-child", G_CALLBACK(showTitle), window);
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string("<Control>Tab"),
                                                          gtk_callback_action_new(showNext, nullptr, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(window), shortcuts);
    gtk_window_set_default_size(window, 1200, 800);
    gtk_window_set_child(window, stack);
    gtk_window_present(window);
}

} // namespace

int main(int argc, char** argv) {
    std::span<char*> addresses(argv + 1, argv + argc);
    // Whoever starts it as a browser asks its version first, as of any browser.
    if (addresses.size() == 1 && std::string_view(addresses[0]) == "--version") {
        std::puts("BareWebView 0.1.0");
        return 0;
    }
    g_autoptr(GtkApplication) application = gtk_application_new("app.harnwick.BareWebView", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(showWindow), &addresses);
    return g_application_run(G_APPLICATION(application), 1, argv);
}
