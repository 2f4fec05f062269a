#include "Platform/UI/Menu.h"

#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/Widget.h"

#include <fmt/format.h>

namespace Harnwick::UI {
namespace {

constexpr const char* focusBeforeMenuKey = "harnwick-focus-before-menu";

/// Where the keyboard focus was when a menu opened, and gives it back when the menu closes. A closed popover leaves the
/// focus on an item of its own, which the window no longer shows, or on nothing at all, as after a submenu was opened
/// and Escape pressed: until a click no key would reach the window. An item's action runs after the menu has closed,
/// so one that moves the focus itself still has the last word.
class FocusBeforeMenu {
public:
    void remember(GtkWidget* owner) {
        auto* root = gtk_widget_get_root(owner);
        auto* focus = root ? gtk_root_get_focus(root) : nullptr;
        previous_ = GRef(focus && !gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER) ? focus : nullptr);
        if (previous_)
            g_object_set_data_full(G_OBJECT(root), focusBeforeMenuKey, g_object_ref(previous_.get()), g_object_unref);
    }

    /// At once, and again once the popover has finished closing: a menu that goes back from a submenu to its first
    /// page as it closes drops the focus a second time.
    void giveBack(GtkWidget* owner, GtkWidget* popover) {
        const auto previous = std::exchange(previous_, {});
        if (!previous)
            return;
        giveBack(owner, popover, previous.get());
        MainLoop::post([owner = GRef(owner), popover = GRef(popover), previous] {
            giveBack(owner.get(), popover.get(), previous.get());
            if (auto* root = gtk_widget_get_root(owner.get());
                root && g_object_get_data(G_OBJECT(root), focusBeforeMenuKey) == previous.get())
                g_object_set_data(G_OBJECT(root), focusBeforeMenuKey, nullptr);
        });
    }

private:
    static void giveBack(GtkWidget* owner, GtkWidget* popover, GtkWidget* previous) {
        auto* root = gtk_widget_get_root(owner);
        if (!root || gtk_widget_get_root(previous) != root || !gtk_widget_get_mapped(previous))
            return;
        auto* focus = gtk_root_get_focus(root);
        const bool isAstray = !focus || !gtk_widget_get_mapped(focus) || gtk_widget_is_ancestor(focus, popover) ||
                              focus == owner || gtk_widget_is_ancestor(focus, owner);
        if (isAstray && focus != previous)
            gtk_widget_grab_focus(previous);
    }

    GRef<GtkWidget> previous_;
};

/// A menu's model and its actions, for one opening.
class OpenMenu : Pinned {
public:
    OpenMenu(GtkWidget* owner, const Menu& menu) : owner_(owner), model_(modelOf(menu)) {
        gtk_widget_insert_action_group(owner, "popup", G_ACTION_GROUP(actions_.get()));
    }

    GMenuModel* model() const { return G_MENU_MODEL(model_.get()); }

    /// GTK draws a check item's mark but tells screen readers nothing of it, so its state is given to them here.
    void announceChecks(GtkWidget* popover) const {
        if (checks_.empty())
            return;
        const auto itemType = g_type_from_name("GtkModelButton");
        std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
            for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
                if (itemType && G_TYPE_CHECK_INSTANCE_TYPE(child, itemType)) {
                    char* text = nullptr;
                    g_object_get(child, "text", &text, nullptr);
                    const auto title = takeString(text);
                    if (const auto found = std::ranges::find(checks_, title, &std::pair<std::string, bool>::first);
                        found != checks_.end()) {
                        // GTK gives every item of a menu the role of a plain one, so an item that is off would be
                        // heard as a command. Its role can still change here, before the menu is first shown.
                        g_object_set(child, "accessible-role", GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX, nullptr);
                        gtk_accessible_update_state(
                            GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_STATE_CHECKED,
                            found->second ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
                    }
                }
                visit(child);
            }
        };
        visit(popover);
    }

    /// The notes are widgets of the popover that shows the model, given to each new one.
    void addNotes(GtkWidget* popover) const {
        for (const auto& [id, text] : notes_) {
            auto* label = gtk_label_new(text.c_str());
            gtk_label_set_wrap(GTK_LABEL(label), TRUE);
            gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
            gtk_label_set_xalign(GTK_LABEL(label), 0);
            gtk_widget_add_css_class(label, "dim-label");
            gtk_widget_add_css_class(label, "caption");
            gtk_widget_set_margin_start(label, 12);
            gtk_widget_set_margin_end(label, 12);
            gtk_widget_set_margin_top(label, 6);
            gtk_widget_set_margin_bottom(label, 6);
            gtk_popover_menu_add_child(GTK_POPOVER_MENU(popover), label, id.c_str());
        }
    }

private:
    static std::string labelOf(const MenuItem& item) {
        constexpr std::size_t longest = 60;
        const auto line = Text::repaired(asOneLine(item.title));
        const auto cut = Text::isLongerThan(line, longest) ? std::string(Text::prefix(line, longest)) + "…" : line;
        return item.kind == MenuItem::Kind::section ? cut : Text::replaceAll(cut, "_", "__");
    }

    GRef<GMenu> modelOf(const Menu& menu) {
        auto model = adopt(g_menu_new());
        for (const auto& item : menu) {
            const bool isLabelled = !item.title.empty() && item.kind != MenuItem::Kind::note;
            const auto entry = adopt(g_menu_item_new(isLabelled ? labelOf(item).c_str() : nullptr, nullptr));
            if (item.kind == MenuItem::Kind::section)
                g_menu_item_set_section(entry.get(), G_MENU_MODEL(modelOf(item.items).get()));
            else if (item.kind == MenuItem::Kind::note)
                g_menu_item_set_attribute(entry.get(), "custom", "s", addNote(item.title).c_str());
            else if (!item.items.empty())
                g_menu_item_set_submenu(entry.get(), G_MENU_MODEL(modelOf(item.items).get()));
            else
                g_menu_item_set_detailed_action(entry.get(), addAction(item).c_str());
            if (!item.shortcut.empty())
                g_menu_item_set_attribute(entry.get(), "accel", "s", item.shortcut.c_str());
            g_menu_append_item(model.get(), entry.get());
        }
        return model;
    }

    std::string addNote(const std::string& text) {
        auto id = fmt::format("note{}", notes_.size());
        notes_.emplace_back(id, Text::repaired(text));
        return id;
    }

    std::string addAction(const MenuItem& item) {
        const auto name = fmt::format("item{}", handlers_.size());
        const auto action = adopt(
            item.isChecked ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(*item.isChecked))
                           : g_simple_action_new(name.c_str(), nullptr));
        g_simple_action_set_enabled(action.get(), item.isEnabled && item.action);
        if (item.isChecked)
            checks_.emplace_back(labelOf(item), *item.isChecked);
        // As a row's action, an item's runs once the press on it is over: it may close the window that the menu's
        // control is in, such as the settings from a chat's "Open in Assistant".
        handlers_.push_back(subscribe(action.get(), "activate", [owner = owner_, run = item.action](GVariant*) {
            performAfterEvent(owner, run);
        }));
        g_action_map_add_action(G_ACTION_MAP(actions_.get()), G_ACTION(action.get()));
        return "popup." + name;
    }

    GtkWidget* owner_;
    GRef<GSimpleActionGroup> actions_ = adopt(g_simple_action_group_new());
    std::vector<Subscription> handlers_;
    std::vector<std::pair<std::string, std::string>> notes_;
    std::vector<std::pair<std::string, bool>> checks_;
    GRef<GMenu> model_;
};

/// Builds a control's menu anew for each opening.
class MenuSource {
public:
    MenuSource(GtkWidget* owner, MenuBuilder build) : owner_(owner), build_(std::move(build)) {}

    GMenuModel* open() {
        Menu menu;
        perform(owner_, [&] { menu = build_(); });
        return open_.emplace(owner_, menu).model();
    }

    void addNotes(GtkWidget* popover) const {
        if (open_) {
            open_->addNotes(popover);
            open_->announceChecks(popover);
        }
    }

private:
    GtkWidget* owner_;
    MenuBuilder build_;
    std::optional<OpenMenu> open_;
};

/// What a menu button holds for its openings.
struct MenuButtonState {
    MenuButtonState(GtkWidget* owner, MenuBuilder build) : source(owner, std::move(build)) {}

    MenuSource source;
    FocusBeforeMenu focus;
    Subscription closed;
};

/// A disabled menu button greys its inner button, but a screen reader, which reads that button on its own, would still
/// hear that it can be used.
void shareSensitivity(GtkWidget* menuButton) {
    g_object_bind_property(menuButton, "sensitive", gtk_widget_get_first_child(menuButton), "sensitive",
                           G_BINDING_SYNC_CREATE);
}

View menuButton(const View& content, const LiveText& name, MenuBuilder build) {
    const View view(gtk_menu_button_new());
    auto* button = GTK_MENU_BUTTON(view.widget());
    gtk_menu_button_set_child(button, content.widget());
    // A click leaves the focus where the user was, and closing the menu finds it there again.
    gtk_widget_set_focus_on_click(gtk_widget_get_first_child(view.widget()), FALSE);
    const auto state = std::make_shared<MenuButtonState>(view.widget(), std::move(build));
    const auto refill = [](GtkMenuButton* button, gpointer data) {
        const auto state = static_cast<std::weak_ptr<MenuButtonState>*>(data)->lock();
        if (!state)
            return;
        auto& source = state->source;
        // A menu at the foot of its window opens upward, where it stays inside the window also when a submenu is
        // shorter than the menu and would fit below.
        auto* widget = GTK_WIDGET(button);
        auto* root = GTK_WIDGET(gtk_widget_get_root(widget));
        graphene_point_t middle;
        const graphene_point_t own{0, static_cast<float>(gtk_widget_get_height(widget)) / 2};
        if (root && gtk_widget_compute_point(widget, root, &own, &middle))
            gtk_menu_button_set_direction(
                button, middle.y > static_cast<float>(gtk_widget_get_height(root)) / 2 ? GTK_ARROW_UP : GTK_ARROW_DOWN);
        state->focus.remember(widget);
        gtk_menu_button_set_menu_model(button, source.open());
        auto* popover = GTK_WIDGET(gtk_menu_button_get_popover(button));
        source.addNotes(popover);
        // A window's main menu stands at the window's end, so it opens toward the middle and stays inside.
        if (gtk_menu_button_get_primary(button))
            gtk_widget_set_halign(popover, GTK_ALIGN_END);
        // Each model comes with a popover of its own.
        state->closed = subscribe(popover, "closed", [weak = std::weak_ptr(state), widget, popover] {
            if (const auto state = weak.lock())
                state->focus.giveBack(widget, popover);
        });
    };
    gtk_menu_button_set_create_popup_func(button, refill, &keepWith(button, std::weak_ptr(state)), nullptr);
    shareSensitivity(view.widget());
    View(gtk_widget_get_first_child(view.widget())).spokenAs(name);
    return view.keep(state).align(Align::fill, Align::center).spokenAs(name);
}

/// A widget's own menu. Its popover is made once and stays the widget's child until the widget ends, as a menu
/// button's does. The window can still take a popover that has just closed for the widget under the pointer, and lets
/// go of it only when it, or a widget that holds it, leaves the screen: a closed popover taken out of the window on its
/// own would stay pointed at, with no surface left, and the window's next layout would fail on it.
class ContextMenu : Pinned {
public:
    ContextMenu(GtkWidget* owner, MenuBuilder build) : owner_(owner), source_(owner, std::move(build)) {}

    void open(const GdkRectangle* point) {
        auto* popover = GTK_POPOVER(this->popover());
        if (gtk_widget_get_parent(GTK_WIDGET(popover)) != owner_)
            return;
        gtk_popover_menu_set_menu_model(GTK_POPOVER_MENU(popover), source_.open());
        source_.addNotes(GTK_WIDGET(popover));
        gtk_popover_set_pointing_to(popover, point);
        focus_.remember(owner_);
        gtk_popover_popup(popover);
    }

private:
    GtkWidget* popover() {
        if (!popover_) {
            popover_ = GRef(gtk_popover_menu_new_from_model(nullptr));
            auto* popover = popover_.get();
            gtk_widget_set_parent(popover, owner_);
            gtk_widget_set_halign(popover, GTK_ALIGN_START);
            gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
            g_signal_connect_object(owner_, "destroy", G_CALLBACK(gtk_widget_unparent), popover, G_CONNECT_SWAPPED);
            // A closed popover keeps the keyboard focus, and the window would move it anywhere once the widget ends.
            closed_ = subscribe(popover, "closed", [this] { focus_.giveBack(owner_, popover_.get()); });
        }
        return popover_.get();
    }

    GtkWidget* owner_;
    MenuSource source_;
    GRef<GtkWidget> popover_;
    FocusBeforeMenu focus_;
    Subscription closed_;
};

} // namespace

GtkWidget* focusBeforeMenu(GtkWidget* window) {
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), focusBeforeMenuKey));
}

MenuItem MenuSection(Menu items, std::string title) {
    return {.title = std::move(title), .kind = MenuItem::Kind::section, .items = std::move(items)};
}

MenuItem Submenu(std::string title, Menu items) {
    return {.title = std::move(title), .kind = MenuItem::Kind::submenu, .items = std::move(items)};
}

MenuItem MenuNote(std::string text) {
    return {.title = std::move(text), .kind = MenuItem::Kind::note};
}

View MenuButton(LiveText name, Live<Symbol> symbol, MenuBuilder build) {
    const auto view = menuButton(Icon(std::move(symbol)), name, std::move(build));
    auto* toggle = gtk_widget_get_first_child(view.widget());
    gtk_widget_add_css_class(toggle, "image-button");
    // The tooltip would lie over the open menu.
    g_object_bind_property(toggle, "active", view.widget(), "has-tooltip", G_BINDING_INVERT_BOOLEAN);
    return view.style("flat").tooltip(name);
}

View MenuButton(LiveText title, MenuBuilder build) {
    const auto view = menuButton(Label(title, {.lines = 1}), title, std::move(build));
    gtk_menu_button_set_always_show_arrow(GTK_MENU_BUTTON(view.widget()), TRUE);
    return view;
}

View PrimaryMenuButton(LiveText name, Symbol symbol, MenuBuilder build) {
    const auto view = MenuButton(std::move(name), symbol, std::move(build));
    gtk_menu_button_set_primary(GTK_MENU_BUTTON(view.widget()), TRUE);
    return view;
}

View PopoverButton(LiveText name, View label, View content) {
    const View view(gtk_menu_button_new());
    auto* button = GTK_MENU_BUTTON(view.widget());
    gtk_menu_button_set_child(button, label.widget());
    auto* popover = gtk_popover_new();
    gtk_popover_set_child(GTK_POPOVER(popover), content.widget());
    gtk_menu_button_set_popover(button, popover);
    auto* toggle = gtk_widget_get_first_child(view.widget());
    shareSensitivity(view.widget());
    // The tooltip would lie over the open popover.
    g_object_bind_property(toggle, "active", view.widget(), "has-tooltip", G_BINDING_INVERT_BOOLEAN);
    View(toggle).spokenAs(name);
    return view.align(Align::fill, Align::center).spokenAs(name);
}

View View::contextMenu(MenuBuilder build) const {
    const auto menu = std::make_shared<ContextMenu>(widget(), std::move(build));
    auto* gesture = addController(*this, gtk_gesture_click_new());
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), GDK_BUTTON_SECONDARY);
    on(*this, gesture, "pressed",
       [gesture](int, double, double) { gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED); });
    // Opened as the button comes up: a menu that opened under a button still held took its release without its press
    // (GTK 4.8 on X11 warns of broken accounting of the active state), and then closed at the next click on one of its
    // items, so a person's right-click of ordinary length never reached a submenu.
    on(*this, gesture, "released", [menu, widget = widget()](int, double x, double y) {
        if (!gtk_widget_contains(widget, x, y))
            return;
        const GdkRectangle point{static_cast<int>(x), static_cast<int>(y), 1, 1};
        menu->open(&point);
    });
    return shortcut("Menu|<Shift>F10", [menu] { menu->open(nullptr); });
}

} // namespace Harnwick::UI
