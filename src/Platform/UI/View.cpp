#include "Platform/UI/View.h"

#include "Platform/Observation/Effect.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Widget.h"

#include <fmt/format.h>

#include <algorithm>

namespace Harnwick::UI {
namespace {

constexpr const char* belongingsKey = "harnwick-belongings";

/// What a widget holds, given up last to first.
struct Belongings {
    std::vector<std::shared_ptr<void>> values;

    ~Belongings() {
        while (!values.empty())
            values.pop_back();
    }
};

/// A key or a click is handled as a frame begins, after the effects that were due then have run: the effects that it
/// makes due would otherwise wait for the next frame, and a list that follows a search field would show a key a frame
/// late. Each frame runs them before it lays out and paints.
void flushEffectsAtEachFrame() {
    static const bool isHooked = [] {
        g_type_class_unref(g_type_class_ref(GDK_TYPE_FRAME_CLOCK));
        g_signal_add_emission_hook(
            g_signal_lookup("before-paint", GDK_TYPE_FRAME_CLOCK), 0,
            +[](GSignalInvocationHint*, guint, const GValue*, gpointer) -> gboolean {
                flushEffects();
                return TRUE;
            },
            nullptr, nullptr);
        return true;
    }();
    (void)isHooked;
}

GtkAlign nativeAlign(Align align) {
    constexpr GtkAlign values[] = {GTK_ALIGN_FILL, GTK_ALIGN_START, GTK_ALIGN_CENTER, GTK_ALIGN_END};
    return values[static_cast<int>(align)];
}

/// A wrapper that sets its own width. A child that needs more is cut off rather than squeezed.
View withOwnWidth(const View& child, std::function<std::pair<int, int>(GtkWidget* child)> widths,
                  std::function<void(int)> allocated) {
    const auto childWidth = [](GtkWidget* child, int width) {
        return width < 0 ? width : std::max(width, measure(child, GTK_ORIENTATION_HORIZONTAL).first);
    };
    View bin(adw_bin_new());
    adw_bin_set_child(ADW_BIN(bin.widget()), child.widget());
    return withLayout(bin.clipped(), {
                                         .measure =
                                             [=](GtkWidget* self, GtkOrientation orientation, int forSize) {
                                                 auto* child = gtk_widget_get_first_child(self);
                                                 return orientation == GTK_ORIENTATION_HORIZONTAL
                                                            ? widths(child)
                                                            : measure(child, orientation, childWidth(child, forSize));
                                             },
                                         .allocate =
                                             [=](GtkWidget* self, int width, int height) {
                                                 auto* child = gtk_widget_get_first_child(self);
                                                 gtk_widget_allocate(child, childWidth(child, width), height, -1,
                                                                     nullptr);
                                                 allocated(width);
                                             },
                                     });
}

View onButton(const View& view, guint button, Action action) {
    auto* gesture = addController(view, gtk_gesture_click_new());
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), button);
    on(view, gesture, "released",
       [gesture, widget = view.widget(), action = std::move(action)](int, double x, double y) {
           if (!gtk_widget_contains(widget, x, y))
               return;
           gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
           perform(widget, action);
       });
    return view;
}

void takeFocus(GtkWidget* widget) {
    refreshScrollStops(widget);
    if (gtk_widget_get_root(widget) && !hasFocusWithin(widget) && !gtk_widget_grab_focus(widget))
        gtk_widget_child_focus(widget, GTK_DIR_TAB_FORWARD);
}

void scrollIntoView(GtkWidget* widget) {
    auto* viewport = gtk_widget_get_ancestor(widget, GTK_TYPE_VIEWPORT);
    graphene_rect_t bounds;
    if (!viewport || !gtk_widget_compute_bounds(widget, gtk_viewport_get_child(GTK_VIEWPORT(viewport)), &bounds))
        return;
    const int margin = gtk_widget_get_margin_top(gtk_viewport_get_child(GTK_VIEWPORT(viewport)));
    const double top = bounds.origin.y + static_cast<float>(margin);
    gtk_adjustment_clamp_page(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(viewport)), top, top + bounds.size.height);
}

} // namespace

void retire(GtkWidget* widget) {
    const GRef alive(widget);
    std::vector<GRef<GtkWidget>> children;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        children.emplace_back(child);
    for (const auto& child : children)
        retire(child.get());
    g_object_set_data(G_OBJECT(widget), belongingsKey, nullptr);
}

View::View(GtkWidget* widget) : widget_(g_object_ref_sink(widget), g_object_unref) {
    flushEffectsAtEachFrame();
}

View View::hold(std::shared_ptr<void> value) const {
    auto* belongings = static_cast<Belongings*>(g_object_get_data(G_OBJECT(widget()), belongingsKey));
    if (!belongings) {
        belongings = new Belongings;
        g_object_set_data_full(G_OBJECT(widget()), belongingsKey, belongings,
                               [](gpointer data) { delete static_cast<Belongings*>(data); });
    }
    belongings->values.push_back(std::move(value));
    return *this;
}

View View::style(LiveText classes) const {
    follow(*this, std::move(classes), [widget = widget(), applied = std::string()](const std::string& wanted) mutable {
        for (const auto name : Text::words(applied))
            gtk_widget_remove_css_class(widget, std::string(name).c_str());
        for (const auto name : Text::words(applied = wanted))
            gtk_widget_add_css_class(widget, std::string(name).c_str());
    });
    return *this;
}

View View::styleIf(std::string name, Live<bool> applies) const {
    return style([name = std::move(name), applies = std::move(applies)] { return applies() ? name : ""; });
}

View View::css(LiveText declarations) const {
    const auto provider = adopt(gtk_css_provider_new());
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget()), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    follow(*this, std::move(declarations), [provider](const std::string& text) {
        gtk_css_provider_load_from_data(provider.get(), fmt::format("* {{ {} }}", text).c_str(), -1);
    });
    return *this;
}

View View::visible(Live<bool> isVisible) const {
    follow(*this, std::move(isVisible), [widget = widget()](bool shown) {
        gtk_widget_set_visible(widget, shown);
        refreshScrollStops(widget);
    });
    return *this;
}

View View::enabled(Live<bool> isEnabled) const {
    follow(*this, std::move(isEnabled), [widget = widget()](bool isOn) {
        gtk_widget_set_sensitive(widget, isOn);
        refreshScrollStops(widget);
    });
    return *this;
}

View View::tooltip(LiveText text) const {
    followText(*this, std::move(text), [widget = widget()](const char* value) {
        gtk_widget_set_tooltip_text(widget, asOneLine(value).c_str());
    });
    return *this;
}

View View::spokenAs(LiveText name) const {
    followText(*this, std::move(name), [accessible = GTK_ACCESSIBLE(widget())](const char* value) {
        gtk_accessible_reset_relation(accessible, GTK_ACCESSIBLE_RELATION_LABELLED_BY);
        gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, value, -1);
    });
    return *this;
}

View View::spokenSelected(Live<bool> isSelected) const {
    follow(*this, std::move(isSelected), [accessible = GTK_ACCESSIBLE(widget())](bool selected) {
        gtk_accessible_update_state(accessible, GTK_ACCESSIBLE_STATE_SELECTED, static_cast<gboolean>(selected), -1);
    });
    return *this;
}

View View::identifier(const std::string& name) const {
    gtk_widget_set_name(widget(), name.c_str());
    return *this;
}

View View::margin(Insets insets) const {
    gtk_widget_set_margin_top(widget(), insets.top);
    gtk_widget_set_margin_end(widget(), insets.trailing);
    gtk_widget_set_margin_bottom(widget(), insets.bottom);
    gtk_widget_set_margin_start(widget(), insets.leading);
    return *this;
}

View View::expandWidth(bool expands) const {
    gtk_widget_set_hexpand(widget(), expands);
    return *this;
}

View View::expandHeight(bool expands) const {
    gtk_widget_set_vexpand(widget(), expands);
    return *this;
}

View View::align(Align horizontal, Align vertical) const {
    gtk_widget_set_halign(widget(), nativeAlign(horizontal));
    gtk_widget_set_valign(widget(), nativeAlign(vertical));
    return *this;
}

View View::minimumSize(Size size) const {
    gtk_widget_set_size_request(widget(), size.width, size.height);
    return *this;
}

View View::maximumWidth(int width) const {
    return View(GTK_WIDGET(g_object_new(ADW_TYPE_CLAMP, "child", widget(), "maximum-size", width,
                                        "tightening-threshold", width, nullptr)));
}

View View::width(Live<int> width) const {
    const auto current = std::make_shared<int>();
    const auto frame = withOwnWidth(*this, [current](GtkWidget*) { return std::pair(*current, *current); }, [](int) {});
    follow(frame, std::move(width), [current, widget = frame.widget()](int value) {
        *current = std::max(value, 0);
        gtk_widget_queue_resize(widget);
    });
    return frame.expandWidth(false);
}

View View::readsWidth(Binding<int> width, int minimum) const {
    const auto target = std::make_shared<Binding<int>>(std::move(width));
    const auto widths = [minimum](GtkWidget* child) {
        return std::pair(minimum, std::max(minimum, measure(child, GTK_ORIENTATION_HORIZONTAL).second));
    };
    const auto report = [weak = std::weak_ptr(target)](int allocated) {
        if (const auto binding = weak.lock())
            binding->set(allocated);
    };
    return withOwnWidth(*this, widths, report).hold(target);
}

View View::clipped() const {
    gtk_widget_set_overflow(widget(), GTK_OVERFLOW_HIDDEN);
    return *this;
}

View View::passive() const {
    gtk_widget_set_can_target(widget(), FALSE);
    return *this;
}

View View::task(std::function<Task<>()> body) const {
    const auto tasks = makeTasks();
    untracked([&] { tasks->spawn(std::move(body)); });
    return hold(tasks);
}

View View::onAppear(Action action) const {
    on(*this, widget(), "map", [widget = widget(), action = std::move(action)] { perform(widget, action); });
    return *this;
}

View View::onClick(Action action) const {
    return onButton(*this, GDK_BUTTON_PRIMARY, std::move(action));
}

View View::onMiddleClick(Action action) const {
    return onButton(*this, GDK_BUTTON_MIDDLE, std::move(action));
}

View View::onKey(std::function<bool(const KeyPress&)> handler) const {
    auto* keys = addController(*this, gtk_event_controller_key_new());
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    on(*this, keys, "key-pressed",
       [widget = widget(), handler = std::move(handler)](guint key, guint, GdkModifierType held) -> gboolean {
           const auto name =
               Text::lowercasedASCII(copyString(gdk_keyval_name(key == GDK_KEY_KP_Enter ? GDK_KEY_Return : key)));
           const KeyPress press{.name = std::string(Text::withoutPrefix(name, "kp_")),
                                .hasShift = (held & GDK_SHIFT_MASK) != 0,
                                .hasCommandModifier = (held & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) != 0};
           bool wasUsed = false;
           perform(widget, [&] { wasUsed = handler(press); });
           return wasUsed;
       });
    return *this;
}

namespace {

constexpr const char* localKeysKey = "harnwick-local-keys";

std::vector<std::string> alternativesOf(const std::string& keys) {
    std::vector<std::string> alternatives;
    for (std::size_t start = 0; start <= keys.size();) {
        const auto end = std::min(keys.find('|', start), keys.size());
        alternatives.push_back(keys.substr(start, end - start));
        start = end + 1;
    }
    return alternatives;
}

/// Whether a control with the focus, or a view around it, has a shortcut of its own for one of `keys`.
bool isTakenByFocus(GtkWidget* target, const std::vector<std::string>& keys) {
    auto* root = gtk_widget_get_root(target);
    for (auto* widget = root ? gtk_root_get_focus(root) : nullptr; widget; widget = gtk_widget_get_parent(widget)) {
        const auto* local = static_cast<std::vector<std::string>*>(g_object_get_data(G_OBJECT(widget), localKeysKey));
        if (local && std::ranges::any_of(
                         keys, [local](const auto& key) { return std::ranges::find(*local, key) != local->end(); }))
            return true;
    }
    return false;
}

struct HeldShortcut {
    std::weak_ptr<Action> action;
    /// For a window's shortcut, which leaves these to a focused view that has its own.
    std::vector<std::string> yieldsFor;
};

GtkEventController* shortcutController(const View& view, const std::string& keys, const std::shared_ptr<Action>& held,
                                       bool isWindowWide = false) {
    const auto run = [](GtkWidget* target, GVariant*, gpointer data) -> gboolean {
        const auto* shortcut = static_cast<HeldShortcut*>(data);
        const auto action = shortcut->action.lock();
        if (!action || (!shortcut->yieldsFor.empty() && isTakenByFocus(target, shortcut->yieldsFor)))
            return FALSE;
        perform(target, *action);
        return TRUE;
    };
    auto* data = new HeldShortcut{.action = held};
    if (isWindowWide) {
        data->yieldsFor = alternativesOf(keys);
    } else {
        auto* local = static_cast<std::vector<std::string>*>(g_object_get_data(G_OBJECT(view.widget()), localKeysKey));
        if (!local) {
            local = new std::vector<std::string>;
            g_object_set_data_full(G_OBJECT(view.widget()), localKeysKey, local,
                                   [](gpointer keys) { delete static_cast<std::vector<std::string>*>(keys); });
        }
        std::ranges::copy(alternativesOf(keys), std::back_inserter(*local));
    }
    auto* controller = addController(view, gtk_shortcut_controller_new());
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string(keys.c_str()),
                                                          gtk_callback_action_new(run, data, [](gpointer data) {
                                                              delete static_cast<HeldShortcut*>(data);
                                                          })));
    return controller;
}

} // namespace

View View::shortcut(const std::string& keys, Action action) const {
    const auto held = std::make_shared<Action>(std::move(action));
    shortcutController(*this, keys, held);
    return hold(held);
}

View View::windowShortcut(const std::string& keys, Action action) const {
    const auto held = std::make_shared<Action>(std::move(action));
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcutController(*this, keys, held, true)),
                                      GTK_SHORTCUT_SCOPE_MANAGED);
    return hold(held);
}

View View::focused(Binding<bool> hasFocus) const {
    auto* focus = addController(*this, gtk_event_controller_focus_new());
    on(*this, focus, "enter", [hasFocus] { hasFocus.set(true); });
    on(*this, focus, "leave", [hasFocus] { hasFocus.set(false); });
    const auto apply = [widget = widget()](bool isWanted) {
        if (isWanted)
            takeFocus(widget);
    };
    follow<bool>(*this, hasFocus, apply);
    return onAppear([=] { apply(hasFocus()); });
}

View View::autofocus() const {
    // A window chooses its first focus after its content is mapped, so ours must come later.
    const auto pending = std::make_shared<Subscription>();
    return onAppear([pending, widget = widget()] { *pending = Timer::once(0s, [widget] { takeFocus(widget); }); });
}

View View::focusable() const {
    gtk_widget_set_focusable(widget(), TRUE);
    return *this;
}

View View::refusesFocus() const {
    gtk_widget_set_can_focus(widget(), FALSE);
    return *this;
}

View View::scrollsIntoView(Live<bool> when) const {
    follow(*this, std::move(when), [widget = widget(), pending = std::make_shared<Subscription>()](bool isWanted) {
        // After the next frame, when a new view has got its place.
        *pending = isWanted ? Timer::once(30ms, [widget] { scrollIntoView(widget); }) : Subscription();
    });
    return *this;
}

namespace {

/// What a view that keeps the keys has put out of their reach, and where the focus was before.
struct KeptKeys {
    FocusReturn focus;
    std::vector<GRef<GtkWidget>> shut;
    bool isShown = false;

    /// Every widget beside the way up from `widget` to its window, with all that it holds.
    void shutOthers(GtkWidget* widget) {
        for (auto* inner = widget; auto* parent = gtk_widget_get_parent(inner); inner = parent) {
            for (auto* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child)) {
                if (child == inner || !gtk_widget_get_can_focus(child))
                    continue;
                gtk_widget_set_can_focus(child, FALSE);
                shut.emplace_back(child);
            }
        }
    }

    void show(GtkWidget* widget) {
        reopen();
        isShown = true;
        shutOthers(widget);
        focus.lend(View(widget));
    }

    void hide() {
        reopen();
        if (std::exchange(isShown, false))
            focus.giveBack();
    }

    void reopen() {
        for (const auto& widget : std::exchange(shut, {}))
            gtk_widget_set_can_focus(widget.get(), TRUE);
    }
};

} // namespace

View View::keepsKeys() const {
    const auto kept = std::make_shared<KeptKeys>();
    on(*this, widget(), "map", [kept, widget = widget()] { kept->show(widget); });
    on(*this, widget(), "unmap", [kept] { kept->hide(); });
    // A view that is closed is retired while still on the screen, which ends the handlers above first.
    return keep(Subscription::endingWith([kept] { kept->hide(); }));
}

namespace {

bool isTab(guint key, GdkModifierType held) {
    return (key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab || key == GDK_KEY_ISO_Left_Tab) &&
           (held & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) == 0;
}

/// Moves the focus on to the next control within `view`, as the window moves it within itself: past the last, or
/// going back the first, it starts again at the other end.
void moveFocusWithin(GtkWidget* view, GtkDirectionType direction) {
    if (gtk_widget_child_focus(view, direction))
        return;
    auto* root = gtk_widget_get_root(view);
    const GRef<GtkWidget> previous(gtk_root_get_focus(root));
    gtk_root_set_focus(root, nullptr);
    if (!gtk_widget_child_focus(view, direction) && previous)
        gtk_widget_grab_focus(previous.get());
}

} // namespace

View View::keepsTabWithin() const {
    auto* keys = addController(*this, gtk_event_controller_key_new());
    // After the focused control, which may use the key itself, and before the window, which would take the focus out.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_BUBBLE);
    on(*this, keys, "key-pressed", [widget = widget()](guint key, guint, GdkModifierType held) -> gboolean {
        auto* root = gtk_widget_get_root(widget);
        auto* focus = root ? gtk_root_get_focus(root) : nullptr;
        // A menu opened from one of the view's controls goes round its own items.
        if (!isTab(key, held) || !hasFocusWithin(widget) ||
            gtk_widget_get_native(focus) != gtk_widget_get_native(widget))
            return FALSE;
        const bool isBackward = key == GDK_KEY_ISO_Left_Tab || (held & GDK_SHIFT_MASK) != 0;
        moveFocusWithin(widget, isBackward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
        return TRUE;
    });
    return *this;
}

void View::focus() const {
    takeFocus(widget());
}

bool FocusReturn::lend(const View& target) {
    if (!gtk_widget_get_root(target.widget()))
        return false;
    remember(target);
    takeFocus(target.widget());
    return hasFocusWithin(target.widget());
}

void FocusReturn::remember(const View& target) {
    auto* root = gtk_widget_get_root(target.widget());
    if (!root)
        return;
    auto* focus = gtk_root_get_focus(root);
    // Opened from a menu, the panel gives the focus back to where it was before the menu, not to the menu's items.
    if (auto* beforeMenu = focusBeforeMenu(GTK_WIDGET(root));
        beforeMenu && (!focus || !gtk_widget_get_mapped(focus) || gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER) ||
                       gtk_widget_get_ancestor(focus, GTK_TYPE_MENU_BUTTON)))
        focus = beforeMenu;
    if (focus && !hasFocusWithin(target.widget())) {
        auto* previous = new GWeakRef;
        g_weak_ref_init(previous, focus);
        previous_ = std::shared_ptr<GWeakRef>(previous, [](GWeakRef* weak) {
            g_weak_ref_clear(weak);
            delete weak;
        });
    }
}

void FocusReturn::giveBack() const {
    if (!previous_)
        return;
    const auto widget = adopt(static_cast<GtkWidget*>(g_weak_ref_get(static_cast<GWeakRef*>(previous_.get()))));
    if (widget && gtk_widget_get_root(widget.get()) && gtk_widget_get_mapped(widget.get()))
        gtk_widget_grab_focus(widget.get());
}

} // namespace Harnwick::UI
