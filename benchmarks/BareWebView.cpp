// The least that a WebKitGTK browser can be: an empty window with one web view for each address on the command line.
// The start benchmark measures Harnwick against it.

#include <webkit/webkit.h>

#include <span>

namespace {

void showWindow(GtkApplication* application, std::span<char*>* addresses) {
    GtkWidget* stack = gtk_stack_new();
    for (const char* address : *addresses) {
        GtkWidget* view = webkit_web_view_new();
        gtk_stack_add_child(GTK_STACK(stack), view);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    }
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_default_size(window, 1200, 800);
    gtk_window_set_child(window, stack);
    gtk_window_present(window);
}

} // namespace

int main(int argc, char** argv) {
    std::span<char*> addresses(argv + 1, argv + argc);
    g_autoptr(GtkApplication) application = gtk_application_new("app.harnwick.BareWebView", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(showWindow), &addresses);
    return g_application_run(G_APPLICATION(application), 1, argv);
}
