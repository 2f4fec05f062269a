#include "Platform/UI/Widget.h"

#include "Platform/Async/MainLoop.h"
#include "Platform/Base/Containers.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Resources.h"

namespace Harnwick::UI {
namespace {

GtkWidget* currentControl = nullptr;

/// The children of one container: a slot for each `Content`, and the cells that stand in the widget now.
class ChildList {
public:
    ChildList(Container container, std::size_t slotCount) : container_(std::move(container)), slots_(slotCount) {}

    void set(std::size_t slot, std::vector<View> views) {
        std::erase(views, View());
        std::optional<std::size_t> lostFocusAt;
        for (const auto& old : slots_[slot]) {
            if (contains(views, old))
                continue;
            if (const auto found = std::ranges::find(cells_, old, &Cell::child);
                container_.handsOnFocus && !lostFocusAt && found != cells_.end() &&
                hasFocusWithin(found->wrapper.widget()))
                lostFocusAt = static_cast<std::size_t>(found - cells_.begin());
            discard(old);
        }
        slots_[slot] = std::move(views);

        std::size_t position = 0;
        for (std::size_t earlier = 0; earlier < slot; ++earlier)
            position += slots_[earlier].size();
        for (const auto& view : slots_[slot])
            place(view, position++);
        if (lostFocusAt)
            handOnFocus(*lostFocusAt);
    }

private:
    /// A row of text says that it took the focus, which it cannot.
    static bool takesFocus(GtkWidget* widget) {
        if (!gtk_widget_get_mapped(widget))
            return false;
        if (!gtk_widget_grab_focus(widget))
            gtk_widget_child_focus(widget, GTK_DIR_TAB_FORWARD);
        return hasFocusWithin(widget);
    }

    /// In the order of the widgets, which is the order of Tab within a screen. A list, or a group that scrolls by keys,
    /// is no control.
    static bool firstControlTakesFocus(GtkWidget* widget) {
        if (!gtk_widget_get_mapped(widget) || !gtk_widget_is_sensitive(widget))
            return false;
        const auto role = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget));
        if (gtk_widget_get_focusable(widget) && role != GTK_ACCESSIBLE_ROLE_GROUP &&
            role != GTK_ACCESSIBLE_ROLE_GENERIC && role != GTK_ACCESSIBLE_ROLE_LIST && gtk_widget_grab_focus(widget) &&
            hasFocusWithin(widget))
            return true;
        for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
            if (firstControlTakesFocus(child))
                return true;
        }
        return false;
    }

    /// To the child that now stands where the one with the focus stood, or else the nearest before it.
    void handOnFocus(std::size_t position) {
        for (auto index = position; index < cells_.size(); ++index) {
            if (takesFocus(cells_[index].wrapper.widget()))
                return;
        }
        for (auto index = std::min(position, cells_.size()); index-- > 0;) {
            if (takesFocus(cells_[index].wrapper.widget()))
                return;
        }
        // None is left that can take it: the screen's first control, such as the one that adds what the list lacks.
        if (auto* screen = gtk_widget_get_ancestor(container_.handsOnFocus, GTK_TYPE_SCROLLED_WINDOW))
            firstControlTakesFocus(screen);
    }

    struct Cell {
        View child;
        View wrapper;
    };

    std::optional<Cell> take(const View& child) {
        const auto found = std::ranges::find(cells_, child, &Cell::child);
        if (found == cells_.end())
            return std::nullopt;
        auto cell = std::move(*found);
        cells_.erase(found);
        container_.remove(cell.wrapper.widget());
        return cell;
    }

    void discard(const View& child) {
        if (const auto found = std::ranges::find(cells_, child, &Cell::child); found != cells_.end())
            retire(found->wrapper.widget());
        take(child);
    }

    void place(const View& child, std::size_t position) {
        if (position < cells_.size() && cells_[position].child == child)
            return;
        auto cell = take(child);
        if (!cell)
            cell = Cell{child, container_.wrap(child)};
        auto* previous = position > 0 ? cells_[position - 1].wrapper.widget() : nullptr;
        container_.insert(cell->wrapper.widget(), previous, static_cast<int>(position));
        refreshScrollStops(cell->wrapper.widget());
        cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(position), std::move(*cell));
    }

    Container container_;
    std::vector<std::vector<View>> slots_;
    std::vector<Cell> cells_;
};

constexpr const char* layoutKey = "harnwick-layout";

const CustomLayout& layoutOf(GtkWidget* widget) {
    return *static_cast<CustomLayout*>(g_object_get_data(G_OBJECT(widget), layoutKey));
}

StringMap<std::string> readSymbolTable() {
    StringMap<std::string> icons;
    for (const auto line : Text::lines(Resources::Symbols_tsv())) {
        if (const auto columns = Text::splitOnce(line, "\t"))
            icons.emplace(columns->first, columns->second);
    }
    return icons;
}

} // namespace

bool hasFocusWithin(GtkWidget* widget) {
    auto* root = gtk_widget_get_root(widget);
    auto* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

/// Moves the focus on from `container` to the next control of its window, or the one before, as though it were a
/// single control.
void leave(GtkWidget* container, GtkDirectionType direction) {
    gtk_widget_set_can_focus(container, FALSE);
    gtk_widget_child_focus(GTK_WIDGET(gtk_widget_get_root(container)), direction);
    gtk_widget_set_can_focus(container, TRUE);
}

GtkListBoxRow* focusedRow(GtkListBox* list) {
    auto* root = gtk_widget_get_root(GTK_WIDGET(list));
    auto* focus = root ? gtk_root_get_focus(root) : nullptr;
    auto* row = focus ? gtk_widget_get_ancestor(focus, GTK_TYPE_LIST_BOX_ROW) : nullptr;
    return row && gtk_widget_get_parent(row) == GTK_WIDGET(list) ? GTK_LIST_BOX_ROW(row) : nullptr;
}

void perform(GtkWidget* control, const Action& action) {
    const GRef alive(control);
    const ScopeExit restore([outer = std::exchange(currentControl, control)] { currentControl = outer; });
    try {
        if (action)
            untracked(action);
    } catch (const std::exception&) {
        g_message("Operation failed; sensitive error details omitted");
    }
}

void performAfterEvent(GtkWidget* control, Action action) {
    MainLoop::post([control = GRef(control), action = std::move(action)] { perform(control.get(), action); });
}

GtkWidget* actingControl() {
    return currentControl;
}

GtkWindow* actingWindow() {
    if (auto* root = currentControl ? gtk_widget_get_root(currentControl) : nullptr;
        root && !ADW_IS_MESSAGE_DIALOG(root))
        return GTK_WINDOW(root);
    auto* application = g_application_get_default();
    return application ? gtk_application_get_active_window(GTK_APPLICATION(application)) : nullptr;
}

void followText(const View& view, LiveText text, std::function<void(const char*)> apply) {
    follow(view, std::move(text),
           [apply = std::move(apply)](const std::string& value) { apply(Text::repaired(value).c_str()); });
}

GtkEventController* addController(const View& view, gpointer added) {
    auto* controller = GTK_EVENT_CONTROLLER(added);
    gtk_widget_add_controller(view.widget(), controller);
    return controller;
}

View fill(View view, Container container, Children children) {
    const auto list = std::make_shared<ChildList>(std::move(container), children.size());
    for (std::size_t slot = 0; slot < children.size(); ++slot) {
        auto updates =
            children[slot].publish([list, slot](std::vector<View> views) { list->set(slot, std::move(views)); });
        if (updates)
            view.keep(std::move(updates));
    }
    return view;
}

View withLayout(View box, CustomLayout layout) {
    g_object_set_data_full(G_OBJECT(box.widget()), layoutKey, new CustomLayout(std::move(layout)),
                           [](gpointer data) { delete static_cast<CustomLayout*>(data); });
    const auto mode = [](GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; };
    const auto measure = [](GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                            int*, int*) {
        std::tie(*minimum, *natural) = layoutOf(widget).measure(widget, orientation, forSize);
    };
    const auto allocate = [](GtkWidget* widget, int width, int height, int) {
        layoutOf(widget).allocate(widget, width, height);
    };
    gtk_widget_set_layout_manager(box.widget(), gtk_custom_layout_new(mode, measure, allocate));
    return box;
}

std::pair<int, int> measure(GtkWidget* widget, GtkOrientation orientation, int forSize) {
    std::pair<int, int> sizes;
    gtk_widget_measure(widget, orientation, forSize, &sizes.first, &sizes.second, nullptr, nullptr);
    return sizes;
}

const char* iconName(Symbol symbol) {
    static const auto icons = readSymbolTable();
    if (!symbol)
        return nullptr;
    const auto icon = icons.find(symbol.name());
    return icon == icons.end() ? "image-missing-symbolic" : icon->second.c_str();
}

std::string escapedMarkup(std::string_view text) {
    return takeString(g_markup_escape_text(Text::repaired(text).c_str(), -1));
}

std::string asOneLine(std::string_view text) {
    constexpr std::size_t widestLine = 400;
    return Text::join(Text::words(Text::prefix(text.substr(0, 8 * widestLine), widestLine), Text::isNewline), " ");
}

} // namespace Harnwick::UI
