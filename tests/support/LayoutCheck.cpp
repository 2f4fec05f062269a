#include "support/LayoutCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

namespace Harnwick {
namespace {

/// From nothing to the most that a box asks of a child that it shares its room with.
constexpr std::array sizes{0, 1, 40, 120, 300, 528, 700, 1'000, 1'600, 4'000, 1'048'576};

std::string nameOf(GtkWidget* widget) {
    std::string name = G_OBJECT_TYPE_NAME(widget);
    char** classes = gtk_widget_get_css_classes(widget);
    for (auto** each = classes; each && *each; ++each)
        name += fmt::format(".{}", *each);
    g_strfreev(classes);
    if (GTK_IS_LABEL(widget)) {
        auto* start = g_utf8_substring(gtk_label_get_text(GTK_LABEL(widget)), 0, 40);
        name += fmt::format(" \"{}\"", start);
        g_free(start);
    }
    return name;
}

std::pair<int, int> measured(GtkWidget* widget, GtkOrientation orientation, int forSize) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_measure(widget, orientation, forSize, &minimum, &natural, nullptr, nullptr);
    return {minimum, natural};
}

void check(GtkWidget* widget, const std::string& path, std::vector<std::string>& faults) {
    if (!gtk_widget_get_visible(widget))
        return;
    const auto here = path.empty() ? nameOf(widget) : path + " > " + nameOf(widget);
    for (const auto orientation : {GTK_ORIENTATION_HORIZONTAL, GTK_ORIENTATION_VERTICAL}) {
        const char* size = orientation == GTK_ORIENTATION_HORIZONTAL ? "width" : "height";
        const char* other = orientation == GTK_ORIENTATION_HORIZONTAL ? "height" : "width";
        const auto [least, natural] = measured(widget, orientation, -1);
        if (natural < least)
            faults.push_back(fmt::format("{}: least {} {}, natural {}", here, size, least, natural));
        // More room the other way never asks for more this way, and the most room asks for no more than none.
        std::optional<std::pair<int, int>> before;
        for (const int forSize : sizes) {
            const auto [leastFor, naturalFor] = measured(widget, orientation, forSize);
            if (naturalFor < leastFor)
                faults.push_back(fmt::format("{}: least {} {}, natural {} for a {} of {}", here, size, leastFor,
                                             naturalFor, other, forSize));
            if (before && leastFor > before->second)
                faults.push_back(fmt::format("{}: least {} {} for a {} of {}, but {} for {}", here, size,
                                             before->second, other, before->first, leastFor, forSize));
            before = std::pair(forSize, leastFor);
        }
        if (before->second > least)
            faults.push_back(fmt::format("{}: least {} {}, but {} for a {} of {}", here, size, least, before->second,
                                         other, before->first));
    }
    // A column gives what it holds the height that it needs at a width, and then asks how wide it must be for that
    // height: no wider than that width, or the column is wider for a height than for none. Every other width for
    // the tree as a whole, since a fault may hold at a few widths alone, and some of them for each part, to tell
    // where it comes from.
    const auto [least, natural] = measured(widget, GTK_ORIENTATION_HORIZONTAL, -1);
    std::vector<int> widths;
    for (int width = least; width <= std::min(natural, 2'000); width += path.empty() ? 2 : (natural - least) / 16 + 1)
        widths.push_back(width);
    for (const int width : widths) {
        const int height = measured(widget, GTK_ORIENTATION_VERTICAL, width).first;
        const int back = measured(widget, GTK_ORIENTATION_HORIZONTAL, height).first;
        if (back > width)
            faults.push_back(fmt::format("{}: a width of {} needs a height of {}, which needs a width of {}", here,
                                         width, height, back));
    }
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        check(child, here, faults);
}

std::vector<std::string>* caught = nullptr;

GLogWriterOutput keepWarnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (!caught || !(level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)))
        return g_log_writer_default(level, fields, count, nullptr);
    for (const auto& field : std::span(fields, count)) {
        if (std::string_view(field.key) == "MESSAGE")
            caught->emplace_back(static_cast<const char*>(field.value),
                                 field.length < 0 ? std::strlen(static_cast<const char*>(field.value))
                                                  : static_cast<std::size_t>(field.length));
    }
    return G_LOG_WRITER_HANDLED;
}

} // namespace

std::vector<std::string> layoutFaults(GtkWidget* root) {
    std::vector<std::string> faults;
    check(root, "", faults);
    return faults;
}

std::vector<std::string> layoutFaultsInWindow(GtkWidget* view) {
    auto* window = gtk_window_new();
    auto* beside = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    auto* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    auto* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_append(GTK_BOX(beside), gtk_label_new("Sidebar"));
    gtk_box_append(GTK_BOX(beside), column);
    gtk_box_append(GTK_BOX(column), header);
    gtk_box_append(GTK_BOX(column), view);
    gtk_window_set_child(GTK_WINDOW(window), beside);
    std::vector<std::string> faults;
    {
        CaughtWarnings warnings;
        faults = layoutFaults(view);
        for (int width = 0; width <= 1'000; width += 6) {
            gtk_widget_set_size_request(header, width, 10);
            // At its narrowest most of all, where what it holds has no room to spare.
            const int narrowest = measured(beside, GTK_ORIENTATION_HORIZONTAL, -1).first;
            for (const int each : {narrowest, narrowest + 1, narrowest + 3})
                measured(beside, GTK_ORIENTATION_VERTICAL, each);
        }
        for (const auto& warning : warnings.messages())
            faults.push_back("GTK: " + warning);
    }
    // The view goes on with whoever holds it.
    gtk_box_remove(GTK_BOX(column), view);
    gtk_window_destroy(GTK_WINDOW(window));
    return faults;
}

LargeText::LargeText() {
    auto* settings = gtk_settings_get_default();
    g_object_get(settings, "gtk-xft-dpi", &previous_, nullptr);
    g_object_set(settings, "gtk-xft-dpi", 120 * 1024, nullptr);
}

LargeText::~LargeText() {
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", previous_, nullptr);
}

CaughtWarnings::CaughtWarnings() {
    // GLib takes one writer for the life of the process.
    static const bool installed = [] {
        g_log_set_writer_func(keepWarnings, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    caught = &messages_;
}

CaughtWarnings::~CaughtWarnings() {
    caught = nullptr;
}

} // namespace Harnwick
