#include "Platform/UI/List.h"

#include "Platform/UI/Widget.h"

#include <deque>

namespace Harnwick::UI {
namespace {

/// A list model that is only a count: its items are blank, and rows go by their position.
struct CountModel {
    GObject parent;
    guint count;

    static GType type() {
        static const GType registered = [] {
            const auto type = g_type_register_static_simple(G_TYPE_OBJECT, "HarnwickCountModel", sizeof(GObjectClass),
                                                            nullptr, sizeof(CountModel), nullptr, G_TYPE_FLAG_FINAL);
            const GInterfaceInfo listModel{.interface_init = [](gpointer interface, gpointer) {
                auto& methods = *static_cast<GListModelInterface*>(interface);
                methods.get_item_type = [](GListModel*) { return G_TYPE_OBJECT; };
                methods.get_n_items = [](GListModel* self) { return from(self).count; };
                methods.get_item = [](GListModel* self, guint position) {
                    return position < from(self).count ? g_object_new(G_TYPE_OBJECT, nullptr) : nullptr;
                };
            }};
            g_type_add_interface_static(type, G_TYPE_LIST_MODEL, &listModel);
            return type;
        }();
        return registered;
    }

    static CountModel& from(GListModel* model) { return *reinterpret_cast<CountModel*>(model); }
};

/// GTK asks for some two hundred rows at once, and lets as many go when the items change. They are built a few at a
/// time, those in sight first, and the rows let go are taken apart a few at a time as well, so that no keystroke
/// waits for rows that nobody sees.
///
/// A frame lays out every row that has been built, so building goes a slice a frame, at the start of each: what a
/// slice builds is drawn by the frame that follows it, and no further slice delays that frame. The first rows of a
/// change are built as GTK binds them, in the very frame that shows the change.
class RowBuilder : Pinned, public std::enable_shared_from_this<RowBuilder> {
public:
    RowBuilder(GListModel* model, GtkWidget* list) : model_(model), list_(list) {}

    void setRows(ListRows rows) {
        rows_ = std::move(rows);
        const auto unchanged = rows_.unchangedAtStart + rows_.unchangedAtEnd;
        isFresh_ = true;
        const auto before = std::exchange(CountModel::from(model_.get()).count, rows_.count);
        if (before > unchanged || rows_.count > unchanged)
            g_list_model_items_changed(model_.get(), rows_.unchangedAtStart, before - unchanged,
                                       rows_.count - unchanged);
    }

    void activate(GtkWidget* list, guint position) const {
        if (rows_.activate && position < rows_.count)
            performAfterEvent(list, std::bind_front(rows_.activate, position));
    }

    void bind(GtkListItem* item) {
        if (std::exchange(isFresh_, false))
            buildsUntil_ = Date::now() + slice;
        if (waiting_.empty() && Date::now() < buildsUntil_) {
            build(item);
            return;
        }
        waiting_.push_back(item);
        if (waiting_.size() == 1)
            scheduleBuilding();
    }

    void unbind(GtkListItem* item) {
        std::erase(waiting_, item);
        if (auto* row = gtk_list_item_get_child(item)) {
            leaving_.emplace_back(row);
            if (leaving_.size() == 1)
                nextRetired_ = Timer::once(0s, [this] { retireSome(); });
        }
        gtk_list_item_set_child(item, nullptr);
    }

    void setScrolledFraction(double fraction) { scrolledFraction_ = fraction; }

private:
    /// The most that one turn of building takes.
    static constexpr auto slice = 8ms;

    void buildSome() {
        const auto distance = [center = scrolledFraction_ * static_cast<double>(rows_.count)](GtkListItem* item) {
            return std::abs(gtk_list_item_get_position(item) - center);
        };
        std::ranges::sort(waiting_, {}, distance);
        for (const auto deadline = Date::now() + slice; !waiting_.empty() && Date::now() < deadline;
             waiting_.pop_front())
            build(waiting_.front());
    }

    /// A slice at the start of each frame while rows wait; a list that is not on a screen has no frames, and gets
    /// a slice every few milliseconds.
    void scheduleBuilding() {
        if (!gtk_widget_get_realized(list_)) {
            next_ = Timer::once(4ms, [this] {
                buildSome();
                if (!waiting_.empty())
                    scheduleBuilding();
            });
            return;
        }
        if (isTicking_)
            return;
        isTicking_ = true;
        gtk_widget_add_tick_callback(
            list_,
            [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
                const auto self = static_cast<std::weak_ptr<RowBuilder>*>(data)->lock();
                if (!self)
                    return G_SOURCE_REMOVE;
                self->buildSome();
                self->isTicking_ = !self->waiting_.empty();
                return self->isTicking_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            new std::weak_ptr(weak_from_this()),
            [](gpointer data) { delete static_cast<std::weak_ptr<RowBuilder>*>(data); });
    }

    /// Ends the bindings of rows that left the list, and frees them, within a slice of the main loop's time.
    void retireSome() {
        // Rows in sight first.
        if (!waiting_.empty()) {
            nextRetired_ = Timer::once(16ms, [this] { retireSome(); });
            return;
        }
        for (const auto deadline = Date::now() + 8ms; !leaving_.empty() && Date::now() < deadline; leaving_.pop_front())
            retire(leaving_.front().get());
        if (!leaving_.empty())
            nextRetired_ = Timer::once(4ms, [this] { retireSome(); });
    }

    void build(GtkListItem* item) const {
        const auto position = gtk_list_item_get_position(item);
        View row;
        if (position < rows_.count)
            perform(nullptr, [&] { row = rows_.build(position); });
        if (!row)
            return;
        const bool isButton = rows_.activate && !gtk_widget_has_css_class(row.widget(), "list-heading");
        gtk_list_item_set_activatable(item, isButton);
        const auto content = GTK_IS_LIST_BOX_ROW(row.widget()) ? contentOf(row) : row;
        gtk_list_item_set_child(item, content.widget());
        // GTK's row around the content takes the focus, and says what the content's text says.
        if (auto* holder = gtk_widget_get_parent(content.widget()))
            gtk_accessible_update_property(GTK_ACCESSIBLE(holder), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                           spokenText(content.widget()).c_str(), -1);
    }

    /// The texts of the labels that are shown, one after another, but for those of controls, which have their own
    /// names.
    static std::string spokenText(GtkWidget* widget) {
        if (GTK_IS_LABEL(widget))
            return gtk_label_get_text(GTK_LABEL(widget));
        std::string text;
        for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
            if (!gtk_widget_get_visible(child) || GTK_IS_BUTTON(child) || GTK_IS_MENU_BUTTON(child))
                continue;
            const auto part = spokenText(child);
            if (!part.empty())
                text += (text.empty() ? "" : ", ") + part;
        }
        return text;
    }

    /// A `Row` is made for a list box; here its content stands alone, and keeps the shell for its bindings.
    static View contentOf(const View& row) {
        auto* shell = GTK_LIST_BOX_ROW(row.widget());
        const View content(gtk_list_box_row_get_child(shell));
        gtk_list_box_row_set_child(shell, nullptr);
        return content.keep(Subscription::endingWith([row] { retire(row.widget()); }));
    }

    GRef<GListModel> model_;
    ListRows rows_;
    std::deque<GtkListItem*> waiting_;
    /// Rows that the list let go, kept until their turn to be taken apart.
    std::deque<GRef<GtkWidget>> leaving_;
    GtkWidget* list_;
    double scrolledFraction_ = 0;
    /// The rows changed and none of the new ones was bound; then, until when rows are built as they are bound.
    bool isFresh_ = false;
    Date buildsUntil_{};
    bool isTicking_ = false;
    Subscription next_;
    Subscription nextRetired_;
};

} // namespace

View VirtualList(const std::string& name, std::function<ListRows()> rows) {
    auto* model = G_LIST_MODEL(g_object_new(CountModel::type(), nullptr));
    auto* factory = gtk_signal_list_item_factory_new();
    const View list(gtk_list_view_new(GTK_SELECTION_MODEL(gtk_no_selection_new(model)), factory));
    gtk_list_view_set_single_click_activate(GTK_LIST_VIEW(list.widget()), TRUE);
    const auto view = Scroll(list.style("virtual-list").spokenAs(name));

    const auto builder = std::make_shared<RowBuilder>(model, list.widget());
    auto* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.widget()));
    on(list, factory, "bind", [builder](GtkListItem* item) { builder->bind(item); });
    on(list, factory, "unbind", [builder](GtkListItem* item) { builder->unbind(item); });
    on(list, list.widget(), "activate",
       [builder, widget = list.widget()](guint position) { builder->activate(widget, position); });
    on(list, adjustment, "value-changed", [builder, adjustment] {
        builder->setScrolledFraction(gtk_adjustment_get_value(adjustment) /
                                     std::max(gtk_adjustment_get_upper(adjustment), 1.0));
    });
    list.keep(observe(std::move(rows), [builder](const ListRows& current) { builder->setRows(current); }));
    return view;
}

} // namespace Harnwick::UI
