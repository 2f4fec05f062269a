#include "Platform/UI/Layout.h"

#include "Platform/UI/Widget.h"

namespace Harnwick::UI {
namespace {

// Without a role of its own, a box would keep any name that it is given from screen readers.
View filledBox(GtkOrientation orientation, int spacing, Children children,
               GtkAccessibleRole role = GTK_ACCESSIBLE_ROLE_GROUP) {
    const View view(GTK_WIDGET(
        g_object_new(GTK_TYPE_BOX, "orientation", orientation, "spacing", spacing, "accessible-role", role, nullptr)));
    auto* box = GTK_BOX(view.widget());
    return fill(view,
                {.insert = [box](GtkWidget* child, GtkWidget* previous,
                                 int) { gtk_box_insert_child_after(box, child, previous); },
                 .remove = std::bind_front(gtk_box_remove, box)},
                std::move(children));
}

/// Walks the children of a wrapping box with the place of each, and returns the height that they take.
int flow(GtkWidget* box, int spacing, int width, const std::function<void(GtkWidget*, const GtkAllocation&)>& visit) {
    std::vector<std::pair<GtkWidget*, GtkAllocation>> line;
    GtkAllocation place{};
    int bottom = 0;
    const auto endLine = [&] {
        for (auto& [child, each] : std::exchange(line, {}))
            visit(child, {each.x, each.y, each.width, bottom - each.y});
    };
    for (auto* child = gtk_widget_get_first_child(box); child; child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_should_layout(child))
            continue;
        const auto [minimum, natural] = measure(child, GTK_ORIENTATION_HORIZONTAL);
        place.width = std::max(minimum, std::min(natural, width));
        if (place.x > 0 && place.x + place.width > width) {
            endLine();
            place.x = 0;
            place.y = bottom + spacing;
        }
        line.emplace_back(child, place);
        bottom = std::max(bottom, place.y + measure(child, GTK_ORIENTATION_VERTICAL, place.width).second);
        place.x += place.width + spacing;
    }
    endLine();
    return bottom;
}

bool scrolls(GtkAdjustment* adjustment) {
    return gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_lower(adjustment) >
           gtk_adjustment_get_page_size(adjustment) + 0.5;
}

constexpr auto scrolledWindowKey = "harnwick-scrolled-window";

/// Whether Tab may stop at the widget itself. A list says that it may, but Tab only ever stops at its rows, or at
/// what they hold: a scrolled window that took a list of notes alone for a control would let Tab stop nowhere.
bool isStop(GtkWidget* widget) {
    return gtk_widget_get_focusable(widget) && gtk_widget_is_sensitive(widget) && !GTK_IS_LIST_BOX(widget);
}

/// Whether Tab can reach a control within the widget.
bool holdsFocusable(GtkWidget* widget) {
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_get_visible(child) || !gtk_widget_get_can_focus(child))
            continue;
        if (isStop(child) || holdsFocusable(child))
            return true;
    }
    return false;
}

} // namespace

void refreshScrollStops(GtkWidget* widget) {
    // Only what has come into sight is read, so that filling a long screen a child at a time costs no more than once.
    const bool isControl = gtk_widget_get_visible(widget) && gtk_widget_get_can_focus(widget) &&
                           (isStop(widget) || holdsFocusable(widget));
    if (!isControl)
        return;
    for (auto* each = gtk_widget_get_parent(widget); each; each = gtk_widget_get_parent(each)) {
        if (g_object_get_data(G_OBJECT(each), scrolledWindowKey))
            gtk_widget_set_can_focus(each, TRUE);
    }
}

namespace {

/// A scrolled window takes the focus where nothing in it can, so that the keys move what it shows. While all that
/// it holds is in sight, the keys have nothing to move there, and it is no stop of Tab. It then passes Tab on to
/// what it holds, or, where that is nothing, lets Tab pass it by: a window that may take the focus but will not
/// would keep it where it was.
View scrolledWindow(const View& content, GtkPolicyType horizontal, GtkPolicyType vertical) {
    // Until its first layout tells, what it holds can take the focus, as a field that the screen focuses at once.
    View view(GTK_WIDGET(g_object_new(GTK_TYPE_SCROLLED_WINDOW, "focusable", FALSE, nullptr)));
    auto* window = GTK_SCROLLED_WINDOW(view.widget());
    gtk_scrolled_window_set_policy(window, horizontal, vertical);
    gtk_scrolled_window_set_child(window, content.widget());
    if (auto* viewport = gtk_scrolled_window_get_child(window); GTK_IS_VIEWPORT(viewport))
        gtk_viewport_set_scroll_to_focus(GTK_VIEWPORT(viewport), TRUE);
    auto* across = gtk_scrolled_window_get_hadjustment(window);
    auto* down = gtk_scrolled_window_get_vadjustment(window);
    g_object_set_data(G_OBJECT(view.widget()), scrolledWindowKey, view.widget());
    const auto update = [widget = view.widget(), across, down] {
        gtk_widget_set_focusable(widget, scrolls(across) || scrolls(down));
        // This one, and each around it, whose content may now hold a stop.
        for (auto* each = widget; each; each = gtk_widget_get_parent(each)) {
            if (g_object_get_data(G_OBJECT(each), scrolledWindowKey))
                gtk_widget_set_can_focus(each, gtk_widget_get_focusable(each) || holdsFocusable(each));
        }
    };
    on(view, across, "changed", update);
    on(view, down, "changed", update);
    return view;
}

/// Content grows in a later frame than the change that announced it, so the end is held for a moment.
void followEnd(const View& view, std::function<std::uint64_t()> trigger) {
    auto* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.widget()));
    struct State {
        Date holdsUntil;
        Subscription pending;
    };
    const auto state = std::make_shared<State>();
    const auto scroll = [adjustment, state = state.get()] {
        if (Date::now() < state->holdsUntil)
            state->pending = Timer::once(
                0s, [adjustment] { gtk_adjustment_set_value(adjustment, gtk_adjustment_get_upper(adjustment)); });
    };
    view.keep(state).keep(onChange(std::move(trigger), [scroll, state](std::uint64_t) {
        state->holdsUntil = Date::now() + 500ms;
        scroll();
    }));
    on(view, adjustment, "changed", scroll);
}

} // namespace

Content::Content(std::vector<View> views)
    : publisher_([views = std::move(views)](const Receiver& receive) {
          receive(views);
          return Subscription();
      }) {}

Content When(Live<bool> condition, ViewBuilder build, ViewBuilder otherwise) {
    return Switch(std::move(condition), [=](bool holds) { return holds ? build() : otherwise ? otherwise() : View(); });
}

Content Dynamic(std::function<std::vector<View>()> build) {
    return Content([build = std::move(build)](const Content::Receiver& receive) {
        return effect([build, receive] {
            auto views = build();
            untracked([&] { receive(std::move(views)); });
        });
    });
}

View VStack(int spacing, Children children) {
    return filledBox(GTK_ORIENTATION_VERTICAL, spacing, std::move(children));
}

View HStack(int spacing, Children children) {
    return filledBox(GTK_ORIENTATION_HORIZONTAL, spacing, std::move(children));
}

View Notice(View content) {
    const View view(GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_VERTICAL, "accessible-role",
                                            GTK_ACCESSIBLE_ROLE_ALERT, nullptr)));
    gtk_box_append(GTK_BOX(view.widget()), content.widget());
    return view;
}

View Wrap(int spacing, Children children) {
    const auto measureBox = [spacing](GtkWidget* box, GtkOrientation orientation, int forWidth) {
        std::pair<int, int> widths;
        const bool wantsHeight = orientation == GTK_ORIENTATION_VERTICAL;
        const int width = wantsHeight && forWidth >= 0 ? forWidth : G_MAXINT / 2;
        const int height = flow(box, spacing, width, [&](GtkWidget* child, const GtkAllocation& place) {
            widths = {std::max(widths.first, measure(child, GTK_ORIENTATION_HORIZONTAL).first), place.x + place.width};
        });
        return wantsHeight ? std::pair(height, height) : widths;
    };
    const auto allocate = [spacing](GtkWidget* box, int width, int) {
        flow(box, spacing, width,
             [](GtkWidget* child, const GtkAllocation& place) { gtk_widget_size_allocate(child, &place, -1); });
    };
    return withLayout(HStack(0, std::move(children)), {measureBox, allocate});
}

View Grid(int spacing, int maximumColumns, Children children) {
    const View view(GTK_WIDGET(g_object_new(
        GTK_TYPE_FLOW_BOX, "homogeneous", TRUE, "selection-mode", GTK_SELECTION_NONE, "row-spacing", spacing,
        "column-spacing", spacing, "max-children-per-line", maximumColumns, "valign", GTK_ALIGN_START, nullptr)));
    auto* box = GTK_FLOW_BOX(view.widget());
    const auto cell = [](const View& child) {
        return View(GTK_WIDGET(
                        g_object_new(GTK_TYPE_FLOW_BOX_CHILD, "child", child.widget(), "focusable", FALSE, nullptr)))
            .style("bare");
    };
    return fill(
        view,
        {.insert = [box](GtkWidget* child, GtkWidget*, int position) { gtk_flow_box_insert(box, child, position); },
         .remove = std::bind_front(gtk_flow_box_remove, box),
         .wrap = cell},
        std::move(children));
}

View Table(int spacing, std::vector<std::vector<View>> rows) {
    // Each row is a widget of its own, so that a screen reader reads a row as one; the table gives the widths of
    // its columns to each, measuring every cell once.
    const auto widths = std::make_shared<std::vector<int>>();
    const auto forEachShown = [](GtkWidget* parent, const auto& visit) {
        for (auto* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child))
            if (gtk_widget_should_layout(child))
                visit(child);
    };
    const auto measureRow = [spacing, forEachShown](GtkWidget* row, GtkOrientation orientation, int) {
        std::pair<int, int> size;
        int cells = 0;
        forEachShown(row, [&](GtkWidget* cell) {
            const auto [minimum, natural] = measure(cell, orientation);
            if (orientation == GTK_ORIENTATION_HORIZONTAL)
                size = {size.first + minimum, size.second + natural};
            else
                size = {std::max(size.first, minimum), std::max(size.second, natural)};
            ++cells;
        });
        if (orientation == GTK_ORIENTATION_HORIZONTAL && cells > 1)
            size = {size.first + (cells - 1) * spacing, size.second + (cells - 1) * spacing};
        return size;
    };
    const auto allocateRow = [spacing, widths, forEachShown](GtkWidget* row, int, int height) {
        int x = 0;
        std::size_t column = 0;
        forEachShown(row, [&](GtkWidget* cell) {
            const int width =
                column < widths->size() ? (*widths)[column] : measure(cell, GTK_ORIENTATION_HORIZONTAL).second;
            const GtkAllocation place{x, 0, width, height};
            gtk_widget_size_allocate(cell, &place, -1);
            x += width + spacing;
            ++column;
        });
    };
    const auto columnWidths = [forEachShown](GtkWidget* table) {
        std::vector<int> each;
        forEachShown(table, [&](GtkWidget* row) {
            std::size_t column = 0;
            forEachShown(row, [&](GtkWidget* cell) {
                if (each.size() <= column)
                    each.push_back(0);
                each[column] = std::max(each[column], measure(cell, GTK_ORIENTATION_HORIZONTAL).second);
                ++column;
            });
        });
        return each;
    };
    const auto measureTable = [spacing, forEachShown, columnWidths](GtkWidget* table, GtkOrientation orientation, int) {
        if (orientation == GTK_ORIENTATION_HORIZONTAL) {
            const auto each = columnWidths(table);
            int width = 0;
            for (const auto column : each)
                width += column;
            width += each.empty() ? 0 : static_cast<int>(each.size() - 1) * spacing;
            return std::pair(width, width);
        }
        int height = 0;
        int rows = 0;
        forEachShown(table, [&](GtkWidget* row) {
            height += measure(row, GTK_ORIENTATION_VERTICAL).second;
            ++rows;
        });
        height += rows > 1 ? (rows - 1) * (spacing / 2) : 0;
        return std::pair(height, height);
    };
    const auto allocateTable = [spacing, widths, forEachShown, columnWidths](GtkWidget* table, int width, int) {
        *widths = columnWidths(table);
        int y = 0;
        forEachShown(table, [&](GtkWidget* row) {
            const int height = measure(row, GTK_ORIENTATION_VERTICAL, width).second;
            measure(row, GTK_ORIENTATION_HORIZONTAL, height);
            const GtkAllocation place{0, y, width, height};
            gtk_widget_size_allocate(row, &place, -1);
            y += height + spacing / 2;
        });
    };
    std::vector<View> rowViews;
    for (auto& cells : rows)
        rowViews.push_back(
            withLayout(filledBox(GTK_ORIENTATION_HORIZONTAL, spacing, {std::move(cells)}, GTK_ACCESSIBLE_ROLE_ROW),
                       {measureRow, allocateRow}));
    return withLayout(filledBox(GTK_ORIENTATION_VERTICAL, 0, {std::move(rowViews)}, GTK_ACCESSIBLE_ROLE_TABLE),
                      {measureTable, allocateTable});
}

View Marked(View marker, int markerWidth, int spacing, View content) {
    const auto widthOf = [markerWidth](GtkWidget* marker) {
        return std::max(markerWidth, measure(marker, GTK_ORIENTATION_HORIZONTAL).second);
    };
    const auto measureItem = [spacing, widthOf](GtkWidget* item, GtkOrientation orientation, int forSize) {
        auto* marker = gtk_widget_get_first_child(item);
        auto* content = gtk_widget_get_next_sibling(marker);
        const int leading = widthOf(marker) + spacing;
        if (orientation == GTK_ORIENTATION_HORIZONTAL) {
            const auto [minimum, natural] = measure(content, orientation);
            return std::pair(leading + minimum, leading + natural);
        }
        const auto [minimum, natural] =
            measure(content, orientation, forSize < 0 ? -1 : std::max(0, forSize - leading));
        const auto markerHeight = measure(marker, orientation, leading - spacing);
        return std::pair(std::max(minimum, markerHeight.first), std::max(natural, markerHeight.second));
    };
    const auto allocate = [spacing, widthOf](GtkWidget* item, int width, int height) {
        auto* marker = gtk_widget_get_first_child(item);
        auto* content = gtk_widget_get_next_sibling(marker);
        const int markerWidth = widthOf(marker);
        const GtkAllocation markerPlace{0, 0, markerWidth,
                                        measure(marker, GTK_ORIENTATION_VERTICAL, markerWidth).second};
        gtk_widget_size_allocate(marker, &markerPlace, -1);
        const int leading = markerWidth + spacing;
        measure(content, GTK_ORIENTATION_VERTICAL, std::max(0, width - leading));
        const GtkAllocation contentPlace{leading, 0, std::max(0, width - leading), height};
        gtk_widget_size_allocate(content, &contentPlace, -1);
    };
    return withLayout(HStack(spacing, {marker, content}), {measureItem, allocate});
}

View Overlay(View base, Children layers) {
    const View view(gtk_overlay_new());
    auto* overlay = GTK_OVERLAY(view.widget());
    gtk_overlay_set_child(overlay, base.widget());
    const auto insert = [overlay](GtkWidget* child, GtkWidget* previous, int) {
        gtk_overlay_add_overlay(overlay, child);
        gtk_widget_insert_after(child, GTK_WIDGET(overlay), previous ? previous : gtk_overlay_get_child(overlay));
    };
    return fill(view, {.insert = insert, .remove = std::bind_front(gtk_overlay_remove_overlay, overlay)},
                std::move(layers));
}

View Linked(Children children) {
    return HStack(0, std::move(children)).style("linked");
}

View Spacer() {
    const View spacer(adw_bin_new());
    on(spacer, spacer.widget(), "notify::parent", [widget = spacer.widget()](GParamSpec*) {
        auto* parent = gtk_widget_get_parent(widget);
        if (!GTK_IS_ORIENTABLE(parent))
            return;
        const bool isInColumn = gtk_orientable_get_orientation(GTK_ORIENTABLE(parent)) == GTK_ORIENTATION_VERTICAL;
        (isInColumn ? gtk_widget_set_vexpand : gtk_widget_set_hexpand)(widget, TRUE);
    });
    return spacer;
}

View Divider() {
    return View(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
}

View Scroll(View content, ScrollOptions options) {
    const auto view = scrolledWindow(content, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    if (options.fitsContentUpTo)
        g_object_set(view.widget(), "propagate-natural-height", TRUE, "max-content-height", *options.fitsContentUpTo,
                     nullptr);
    if (options.followsEndOn)
        followEnd(view, std::move(options.followsEndOn));
    return view.expandHeight(!options.fitsContentUpTo);
}

View ScrollSideways(View content, bool showsBar) {
    const auto view = scrolledWindow(content, showsBar ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
    auto* viewport = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(view.widget()));
    gtk_scrollable_set_hscroll_policy(GTK_SCROLLABLE(viewport), GTK_SCROLL_NATURAL);
    return view;
}

View Revealer(Live<bool> isShown, Reveal reveal, View content) {
    constexpr GtkRevealerTransitionType transitions[] = {
        GTK_REVEALER_TRANSITION_TYPE_CROSSFADE, GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN,
        GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP, GTK_REVEALER_TRANSITION_TYPE_SLIDE_RIGHT,
        GTK_REVEALER_TRANSITION_TYPE_SLIDE_LEFT};
    const View view(
        GTK_WIDGET(g_object_new(GTK_TYPE_REVEALER, "child", content.widget(), "transition-type",
                                transitions[static_cast<int>(reveal)], "transition-duration", 160, nullptr)));
    follow(view, std::move(isShown), [widget = view.widget()](bool isRevealed) {
        gtk_revealer_set_reveal_child(GTK_REVEALER(widget), isRevealed);
        gtk_widget_set_can_target(widget, isRevealed);
    });
    return view;
}

View Pages(Binding<int> current, std::vector<View> pages) {
    const View view(adw_carousel_new());
    auto* carousel = ADW_CAROUSEL(view.widget());
    adw_carousel_set_allow_scroll_wheel(carousel, FALSE);
    for (const auto& page : pages)
        adw_carousel_append(carousel, page.expand().widget());
    on(view, carousel, "page-changed", [current](guint index) { current.set(static_cast<int>(index)); });
    follow<int>(view, current, [carousel, count = std::ssize(pages)](int shown) {
        for (int index = 0; index < count; ++index) {
            auto* page = adw_carousel_get_nth_page(carousel, index);
            gtk_widget_set_sensitive(page, index == shown);
            if (index == shown)
                adw_carousel_scroll_to(carousel, page, TRUE);
        }
    });
    const View dots(GTK_WIDGET(g_object_new(ADW_TYPE_CAROUSEL_INDICATOR_DOTS, "carousel", carousel, nullptr)));
    return VStack(8, {view.expand(), dots});
}

View HeaderBar(HeaderBarOptions options) {
    const View view(adw_header_bar_new());
    auto* bar = ADW_HEADER_BAR(view.widget());
    std::erase(options.leading, View());
    std::erase(options.trailing, View());
    // A button of the bar says its whole text; the title is what gives way.
    for (const auto* side : {&options.leading, &options.trailing}) {
        for (const auto& control : *side) {
            auto* label =
                GTK_IS_BUTTON(control.widget()) ? gtk_button_get_child(GTK_BUTTON(control.widget())) : nullptr;
            if (label && GTK_IS_LABEL(label))
                gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_NONE);
        }
    }
    for (const auto& control : options.leading)
        adw_header_bar_pack_start(bar, control.widget());
    std::ranges::reverse(options.trailing);
    for (const auto& control : options.trailing)
        adw_header_bar_pack_end(bar, control.widget());
    adw_header_bar_set_title_widget(bar, (options.center ? options.center : View(adw_bin_new())).widget());
    follow(view, std::move(options.hasLeadingWindowButtons),
           std::bind_front(adw_header_bar_set_show_start_title_buttons, bar));
    follow(view, std::move(options.hasTrailingWindowButtons),
           std::bind_front(adw_header_bar_set_show_end_title_buttons, bar));
    if (options.closesOnly)
        adw_header_bar_set_decoration_layout(bar, ":close");
    return view;
}

} // namespace Harnwick::UI
