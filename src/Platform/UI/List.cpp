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
class RowBuilder : Pinned {
public:
    explicit RowBuilder(GListModel* model) : model_(model) {}

    void setRows(ListRows rows) {
        rows_ = std::move(rows);
        const auto unchanged = rows_.unchangedAtStart + rows_.unchangedAtEnd;
        const auto before = std::exchange(CountModel::from(model_.get()).count, rows_.count);
        if (before > unchanged || rows_.count > unchanged)
            g_list_model_items_changed(model_.get(), rows_.unchangedAtStart, before - unchanged,
                                       rows_.count - unchanged);
    }

    void activate(GtkWidget* list, guint position) const {
        if (rows_.activate && position < rows_.count)
            perform(list, std::bind_front(rows_.activate, position));
    }

    void bind(GtkListItem* item) {
        waiting_.push_back(item);
        if (waiting_.size() == 1)
            next_ = Timer::once(0s, [this] { buildSome(); });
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
    void buildSome() {
        const auto distance = [center = scrolledFraction_ * static_cast<double>(rows_.count)](GtkListItem* item) {
            return std::abs(gtk_list_item_get_position(item) - center);
        };
        std::ranges::sort(waiting_, {}, distance);
        for (const auto deadline = Date::now() + 8ms; !waiting_.empty() && Date::now() < deadline; waiting_.pop_front())
            build(waiting_.front());
        if (!waiting_.empty())
            next_ = Timer::once(4ms, [this] { buildSome(); });
    }

    /// Ends the bindings of rows that left the list, and frees them, within a slice of the main loop's time.
    void retireSome() {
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
        gtk_list_item_set_child(item, GTK_IS_LIST_BOX_ROW(row.widget()) ? contentOf(row).widget() : row.widget());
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
    double scrolledFraction_ = 0;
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

    const auto builder = std::make_shared<RowBuilder>(model);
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
