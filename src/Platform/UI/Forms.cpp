#include "Platform/UI/Forms.h"

#include "Platform/UI/Presentation.h"
#include "Platform/UI/Widget.h"

#include <cmath>

namespace Harnwick::UI {
namespace {

constexpr const char* actionKey = "harnwick-row-action";
/// Marks a view that a list shows as a row of its own, without the padding of a row of text.
constexpr const char* bareRowKey = "harnwick-bare-row";
/// Marks the content of a row that is made only once a list holds it.
constexpr const char* rowContentKey = "harnwick-row-content";

View makeRow(const View& content) {
    return View(GTK_WIDGET(g_object_new(GTK_TYPE_LIST_BOX_ROW, "child", content.widget(), "activatable", FALSE,
                                        "focusable", FALSE, nullptr)));
}

View asRow(const View& view) {
    if (GTK_IS_LIST_BOX_ROW(view.widget()))
        return view;
    const bool isBare = g_object_get_data(G_OBJECT(view.widget()), bareRowKey) != nullptr;
    const bool isContent = g_object_get_data(G_OBJECT(view.widget()), rowContentKey) != nullptr;
    const auto row = isContent ? makeRow(view) : isBare ? makeRow(view).clipped() : makeRow(view).style("padded");
    g_object_bind_property(view.widget(), "visible", row.widget(), "visible", G_BINDING_SYNC_CREATE);
    return row;
}

/// It is the list that learns of a click on a row. The row's action may close what the row is in, as opening a chat
/// closes the settings, so it runs once the click or key is over.
void activate(GtkListBoxRow* row) {
    if (const auto* held = static_cast<std::weak_ptr<Action>*>(g_object_get_data(G_OBJECT(row), actionKey))) {
        if (const auto action = held->lock())
            performAfterEvent(GTK_WIDGET(row), *action);
    }
}

View withAction(const View& row, Action action) {
    const auto held = std::make_shared<Action>(std::move(action));
    g_object_set_data(G_OBJECT(row.widget()), actionKey, &keepWith(row.widget(), std::weak_ptr(held)));
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row.widget()), TRUE);
    return row.keep(held).focusable();
}

constexpr const char* formListKey = "harnwick-form-list";

/// The toolkit's list tries one row only as Tab comes into it, the first or the last, and one only as Tab goes on
/// from a row, the next or the one before. A row of text, which takes no focus, then makes Tab pass over the rest of
/// the list, often into the header bar, and Shift+Tab into a section that ends in a note did so. Our lists try every
/// row in turn. Those of others keep the toolkit's way.
gboolean (*toolkitListFocus)(GtkWidget*, GtkDirectionType) = nullptr;

gboolean focusFormList(GtkWidget* widget, GtkDirectionType direction) {
    const bool isForward = direction == GTK_DIR_TAB_FORWARD;
    if (!g_object_get_data(G_OBJECT(widget), formListKey) || (!isForward && direction != GTK_DIR_TAB_BACKWARD))
        return toolkitListFocus(widget, direction);
    auto* box = GTK_LIST_BOX(widget);
    auto* from = gtk_widget_get_focus_child(widget);
    if (from && gtk_widget_child_focus(from, direction))
        return TRUE;
    const int step = isForward ? 1 : -1;
    int index = 0;
    if (from && GTK_IS_LIST_BOX_ROW(from)) {
        index = gtk_list_box_row_get_index(GTK_LIST_BOX_ROW(from)) + step;
    } else if (from) {
        // A row's header, which Tab reaches before its row.
        return FALSE;
    } else if (!isForward) {
        while (gtk_list_box_get_row_at_index(box, index + 1))
            ++index;
    }
    for (; index >= 0; index += step) {
        auto* row = GTK_WIDGET(gtk_list_box_get_row_at_index(box, index));
        if (!row)
            break;
        if (gtk_widget_get_visible(row) && gtk_widget_get_child_visible(row) && gtk_widget_is_sensitive(row) &&
            gtk_widget_child_focus(row, direction))
            return TRUE;
    }
    return FALSE;
}

View listBox(Children rows) {
    const View view(gtk_list_box_new());
    auto* box = GTK_LIST_BOX(view.widget());
    if (!toolkitListFocus) {
        auto* type = GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_LIST_BOX));
        toolkitListFocus = std::exchange(type->focus, focusFormList);
    }
    g_object_set_data(G_OBJECT(box), formListKey, GINT_TO_POINTER(1));
    gtk_list_box_set_selection_mode(box, GTK_SELECTION_NONE);
    on(view, box, "row-activated", [](GtkListBoxRow* row) { activate(row); });
    const auto insert = [box](GtkWidget* row, GtkWidget*, int position) {
        gtk_list_box_insert(box, row, position);
        gtk_widget_show(GTK_WIDGET(box));
    };
    const auto remove = [box](GtkWidget* row) {
        gtk_list_box_remove(box, row);
        gtk_widget_set_visible(GTK_WIDGET(box), gtk_list_box_get_row_at_index(box, 0) != nullptr);
    };
    return fill(view.visible(false).align(Align::fill, Align::start),
                {.insert = insert, .remove = remove, .wrap = asRow, .handsOnFocus = view.widget()}, std::move(rows));
}

bool isAlwaysEmpty(const LiveText& text) {
    return text.isConstant() && text().empty();
}

/// The title and the footer around a section's box.
View sectionAround(const View& box, LiveText title, LiveText footer) {
    const auto section =
        VStack(0, {
                      isAlwaysEmpty(title) ? View() : Heading(title).margin({.bottom = 10}),
                      box,
                      isAlwaysEmpty(footer) ? View() : Footnote(footer).margin({.top = 8, .trailing = 2, .leading = 2}),
                  });
    if (isAlwaysEmpty(footer))
        g_object_bind_property(box.widget(), "visible", section.widget(), "visible", G_BINDING_SYNC_CREATE);
    return section;
}

} // namespace

View Form(LiveText title, Children children) {
    return Scroll(VStack(24, std::move(children)).margin(24, 12).maximumWidth(620)).title(std::move(title));
}

View Section(LiveText title, Children rows, LiveText footer) {
    return sectionAround(listBox(std::move(rows)).style("boxed-list"), std::move(title), std::move(footer));
}

View ListSection(LiveText title, Children rows, LiveText footer) {
    const auto box = listBox(std::move(rows)).style("boxed-list");
    auto* list = GTK_LIST_BOX(box.widget());
    // Before the rows, which would take Tab to the next one. The list box itself moves between them by the arrows.
    auto* keys = addController(box, gtk_event_controller_key_new());
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    on(box, keys, "key-pressed", [list](guint key, guint, GdkModifierType held) -> gboolean {
        const bool isTab = key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab || key == GDK_KEY_ISO_Left_Tab;
        if (!isTab || !focusedRow(list) || (held & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) != 0)
            return FALSE;
        const bool isBackward = key == GDK_KEY_ISO_Left_Tab || (held & GDK_SHIFT_MASK) != 0;
        leave(GTK_WIDGET(list), isBackward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
        return TRUE;
    });
    return sectionAround(box, std::move(title), std::move(footer));
}

View Answered(View control, LiveText answer) {
    const auto shown =
        answer.isConstant() ? Live<bool>(!answer().empty()) : Live<bool>([answer] { return !answer().empty(); });
    return VStack(8, {std::move(control), Label(answer).margin({.trailing = 2, .leading = 2}).visible(shown)});
}

View SidebarList(Children rows) {
    return listBox(std::move(rows)).style("navigation-sidebar");
}

namespace {

/// A row's title, its subtitle, and what stands before and after them.
View rowContent(const LiveText& title, RowOptions& options) {
    const LabelOptions label{.lines = options.lines};
    const auto texts =
        VStack(2, {Label(title, label), isAlwaysEmpty(options.subtitle) ? View() : Footnote(options.subtitle, label)});
    return HStack(
               12,
               {
                   options.symbol ? Icon(options.symbol) : options.leading,
                   texts.expandWidth().align(Align::fill, Align::center),
                   options.trailing.empty()
                       ? View()
                       : HStack(6, {std::move(options.trailing)}).expandWidth(false).align(Align::fill, Align::center),
               })
        .style("row-content");
}

} // namespace

View Row(LiveText title, RowOptions options) {
    const auto row = makeRow(rowContent(title, options));
    return options.action ? withAction(row, std::move(options.action)).spokenAs(std::move(title)) : row;
}

View RowWhenListed(LiveText title, RowOptions options) {
    const auto content = rowContent(title, options);
    g_object_set_data(G_OBJECT(content.widget()), rowContentKey, GINT_TO_POINTER(1));
    return content;
}

View CustomRow(LiveText name, View content, Action action) {
    return withAction(makeRow(content), std::move(action)).spokenAs(std::move(name));
}

View Toggle(LiveText title, Binding<bool> isOn, LiveText subtitle) {
    const auto row = Row(title, {.subtitle = std::move(subtitle), .trailing = {SwitchControl(title, isOn)}});
    withAction(row, [isOn] { isOn.set(!isOn()); });
    gtk_widget_set_focusable(row.widget(), FALSE);
    return row;
}

View Value(LiveText title, LiveText value) {
    const auto label = Label(std::move(value)).style("secondary numeric");
    g_object_set(label.widget(), "xalign", 1.0F, "justify", GTK_JUSTIFY_RIGHT, nullptr);
    return Row(std::move(title), {.trailing = {label}});
}

View Picker(const std::string& title, Choices choices, LiveText subtitle) {
    return Row(title,
               {.subtitle = std::move(subtitle), .trailing = {DropDown(title, std::move(choices)).style("quiet")}});
}

View ChoiceRow(LiveText title, Live<bool> isChosen, RowOptions options) {
    options.trailing.push_back(Icon(Symbol("checkmark")).style("accent").visible(isChosen));
    const auto row = Row(std::move(title), std::move(options));
    follow(row, std::move(isChosen), [accessible = GTK_ACCESSIBLE(row.widget())](bool chosen) {
        gtk_accessible_update_state(accessible, GTK_ACCESSIBLE_STATE_CHECKED,
                                    chosen ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
    });
    return row;
}

View ButtonRow(LiveText title, Action action, Symbol symbol) {
    return Row(std::move(title), {.symbol = symbol, .action = std::move(action)}).style("button-row");
}

View Link(LiveText title, ViewBuilder screen, RowOptions options) {
    options.trailing.push_back(Icon(Symbol("chevron.right")).style("dim-label"));
    options.action = [screen = std::move(screen)] { pushScreen(screen()); };
    return Row(std::move(title), std::move(options));
}

View Disclosure(LiveText title, Children rows, bool startsOpen) {
    const auto isOpen = makeState(startsOpen);
    const auto arrow = Icon([isOpen] { return isOpen() ? Symbol("chevron.down") : Symbol("chevron.right"); });
    const auto header =
        Row(std::move(title), {.trailing = {arrow.style("dim-label")}, .action = [isOpen] { isOpen.set(!isOpen()); }});
    // A row only once a list holds it: a row outside a list fails when the focus passes through it.
    const auto view = VStack(0, {listBox({header}).style("nested"),
                                 Revealer(isOpen, Reveal::fromTop, listBox(std::move(rows)).style("nested folded"))})
                          .clipped();
    g_object_set_data(G_OBJECT(view.widget()), bareRowKey, GINT_TO_POINTER(1));
    return view;
}

View Slider(const std::string& name, Binding<double> value, Range range) {
    const View view(gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, range.minimum, range.maximum, range.step));
    auto* scale = GTK_RANGE(view.widget());
    const auto read = [scale, range] {
        const auto steps = std::round((gtk_range_get_value(scale) - range.minimum) / range.step);
        return std::round((range.minimum + steps * range.step) * 1e6) / 1e6;
    };
    tie(view, std::move(value), scale, "value-changed", read, std::bind_front(gtk_range_set_value, scale));
    return view.spokenAs(name);
}

View SliderRow(const std::string& title, Binding<double> value, Range range, LiveText readout) {
    return Row(title, {.trailing = {Label(std::move(readout), {.lines = 1}).style("secondary numeric"),
                                    Slider(title, std::move(value), range).minimumSize({.width = 180})}});
}

View Stepper(LiveText title, Binding<int> value, Range range) {
    const auto stepButton = [&](const char* name, Symbol symbol, double step) {
        const auto next = [=] { return static_cast<int>(std::clamp(value() + step, range.minimum, range.maximum)); };
        return IconButton(name, symbol, [=] { value.set(next()); }).enabled([=] {
            return (next() - value()) * step > 0;
        });
    };
    return Row(std::move(title), {.trailing = {stepButton("Decrease", Symbol("minus"), -range.step),
                                               stepButton("Increase", Symbol("plus"), range.step)}});
}

} // namespace Harnwick::UI
