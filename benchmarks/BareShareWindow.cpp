// What the share program shows, and nothing else: a libadwaita window with a heading and three buttons. The share
// benchmark measures the share program against it.

#include <adwaita.h>

#include <algorithm>
#include <initializer_list>

namespace {

void showWindow(GtkApplication* application) {
    GtkWidget* window = adw_application_window_new(application);
    gtk_window_set_default_size(GTK_WINDOW(window), 360, 360);
    gtk_window_set_title(GTK_WINDOW(window), "Share into Harnwick");

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* header = adw_header_bar_new();
    gtk_widget_add_css_class(header, "flat");
    gtk_box_append(GTK_BOX(content), header);

    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_size_request(stack, 240, -1);
    gtk_widget_set_halign(stack, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(stack, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(stack, TRUE);
    GtkWidget* heading = gtk_label_new("Share into Harnwick");
    gtk_widget_add_css_class(heading, "heading");
    gtk_box_append(GTK_BOX(stack), heading);
    for (const char* title : {"Save as note", "Ask AI about this", "Cancel"}) {
        GtkWidget* button = gtk_button_new_with_label(title);
        gtk_widget_add_css_class(button, "pill");
        g_signal_connect_swapped(button, "clicked", G_CALLBACK(gtk_window_destroy), window);
        gtk_box_append(GTK_BOX(stack), button);
    }
    gtk_box_append(GTK_BOX(content), stack);
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), content);
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

int main(int argc, char** argv) {
    AdwApplication* application = adw_application_new("app.harnwick.BareShareWindow", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(showWindow), nullptr);
    // The share program is handed a page; this window has nothing to do with one.
    const int status = g_application_run(G_APPLICATION(application), std::min(argc, 1), argv);
    g_object_unref(application);
    return status;
}
