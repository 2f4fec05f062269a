#pragma once

#include "Platform/GLib/GRef.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Graphics/Symbol.h"
#include "Platform/UI/Layout.h"

#include <adwaita.h>

/// What the kit's own source files build views with.
namespace Harnwick::UI {

/// Ends the bindings, handlers and tasks of a widget and of everything in it.
void retire(GtkWidget*);

struct RowOptions;
/// A `Row` without an action that becomes one only once a list holds it, and stays a plain box elsewhere: a row of
/// the toolkit's outside a list fails as the focus passes through it, and loses the focus on the way back.
View RowWhenListed(LiveText title, RowOptions);

/// Runs an action of the user's on behalf of `control`. What it throws is logged and goes no further.
void perform(GtkWidget* control, const Action&);
/// The same once the event being handled is over, so that the action may take away the control, or the window that
/// it is in, while the toolkit is not in the middle of that control's event.
void performAfterEvent(GtkWidget* control, Action);
/// The control whose action is running, if any.
GtkWidget* actingControl();
/// The window of the acting control, or else the one that the user worked in last.
GtkWindow* actingWindow();

/// Handles a signal of `instance` for as long as `view` lives.
template <typename Handler>
void on(const View& view, gpointer instance, const char* signal, Handler handler) {
    view.keep(subscribe(instance, signal, std::move(handler)));
}

/// Applies a value now and after each change, for as long as `view` lives.
template <typename T, typename Apply>
void follow(const View& view, Live<T> value, Apply apply) {
    if (value.isConstant())
        apply(value());
    else
        view.keep(observe(std::move(value), std::move(apply)));
}

/// Follows a text that has been made safe for GTK.
void followText(const View& view, LiveText text, std::function<void(const char*)> apply);

/// Ties a control to a binding in both directions. Showing a value never writes it back, and a change that the
/// binding refuses is taken back.
template <typename T>
void tie(const View& view, Binding<T> binding, gpointer control, const char* signal,
         std::type_identity_t<std::function<T()>> read, std::type_identity_t<std::function<void(const T&)>> show) {
    struct State {
        Revision edits;
        bool isShowing = false;
    };
    const auto state = std::make_shared<State>();
    view.keep(effect([=] {
        state->edits.read();
        const T value = binding.get();
        state->isShowing = true;
        if (!(read() == value))
            show(value);
        state->isShowing = false;
    }));
    const auto changed = [=, widget = view.widget()] {
        if (state->isShowing)
            return;
        perform(widget, [&] { binding.set(read()); });
        state->edits.changed();
    };
    if (std::string_view(signal).starts_with("notify::"))
        on(view, control, signal, [changed](GParamSpec*) { changed(); });
    else
        on(view, control, signal, changed);
}

/// Adds a controller to the view for as long as it lives.
GtkEventController* addController(const View&, gpointer controller);

/// How a kind of container takes children.
struct Container {
    std::function<void(GtkWidget* child, GtkWidget* previous, int position)> insert;
    std::function<void(GtkWidget* child)> remove;
    /// Puts a child into the kind of cell that the container needs.
    std::function<View(const View&)> wrap = [](const View& child) { return child; };
    /// For a list, whose rows go as they are deleted: the list's widget. A child that goes with the keyboard focus then
    /// hands it to the child after it, or else the one before; the last to go, to the first control of the screen.
    GtkWidget* handsOnFocus = nullptr;
};

/// Whether the keyboard focus is on `widget` or within it.
bool hasFocusWithin(GtkWidget*);
/// Moves the focus on from `container` to the next control of its window, or the one before, as though it were a
/// single control.
void leave(GtkWidget* container, GtkDirectionType direction);
/// The row of `list` that has the focus or holds it; null when none does.
GtkListBoxRow* focusedRow(GtkListBox* list);
/// Lets each scrolled window around `widget` be a way for the focus again, where `widget` is a control that has come
/// into sight or been enabled within it: a scrolled window that holds none lets the focus pass it by.
void refreshScrollStops(GtkWidget* widget);

/// Fills `view` with `children` and keeps it up to date.
View fill(View view, Container, Children);

/// A layout of our own for the children of a plain widget.
struct CustomLayout {
    /// The minimum and the natural size, given the size in the other direction or -1.
    std::function<std::pair<int, int>(GtkWidget*, GtkOrientation, int forSize)> measure;
    std::function<void(GtkWidget*, int width, int height)> allocate;
};

View withLayout(View box, CustomLayout);
std::pair<int, int> measure(GtkWidget*, GtkOrientation, int forSize = -1);

/// The control that had the keyboard focus in `window` as a menu opened, while the menu is open or closing: where a
/// panel that one of its items opens gives the focus back.
GtkWidget* focusBeforeMenu(GtkWidget* window);

const char* iconName(Symbol);
std::string escapedMarkup(std::string_view text);
/// One line of bounded length, so that no text can make a row tall or its layout slow.
std::string asOneLine(std::string_view text);

} // namespace Harnwick::UI
