#pragma once

#include "Platform/Async/TaskScope.h"
#include "Platform/Observation/Binding.h"
#include "Platform/Observation/Effect.h"

#include <string>
#include <vector>

struct _GtkWidget;

namespace Harnwick::UI {

using Action = std::function<void()>;
using LiveText = Live<std::string>;

struct Alert;
struct MenuItem;
class View;
using ViewBuilder = std::function<View()>;

enum class Align { fill, start, center, end };

struct Insets {
    int top = 0;
    int trailing = 0;
    int bottom = 0;
    int leading = 0;
};

struct Size {
    int width = -1;
    int height = -1;
};

struct KeyPress {
    /// The lower-case name of the key: "j", "slash", "up", "return", "escape".
    std::string name;
    bool hasShift = false;
    /// Ctrl, Alt or Super is held.
    bool hasCommandModifier = false;
};

/// A handle to a widget; copies mean the same one. The default is no view, which containers skip.
///
/// A view is shown once. When it is taken off the screen, its bindings, handlers and tasks end at once, so
/// they may refer to anything that outlives the screen. Each modifier returns the view, or a wrapper of it.
class View {
public:
    View() = default;
    explicit View(_GtkWidget* widget);

    _GtkWidget* widget() const { return widget_.get(); }
    explicit operator bool() const { return widget_ != nullptr; }
    bool operator==(const View&) const = default;

    // Looks

    /// Style classes, separated by spaces: libadwaita's, or those of a sheet given to `useStyleSheet`.
    View style(LiveText classes) const;
    View styleIf(std::string name, Live<bool> applies) const;
    /// Declarations for this view alone, such as "font-size: 20px;", for values that no class can hold.
    View css(LiveText declarations) const;
    View visible(Live<bool>) const;
    View enabled(Live<bool>) const;
    View tooltip(LiveText) const;
    /// The name that a screen reader says.
    View spokenAs(LiveText) const;
    /// Whether a screen reader calls the view the selected one of those beside it, as the current tab.
    View spokenSelected(Live<bool>) const;
    View identifier(const std::string&) const;

    // Place

    /// Space around the view, outside any background that it has.
    View margin(Insets) const;
    View margin(int vertical, int horizontal) const { return margin({vertical, horizontal, vertical, horizontal}); }
    View margin(int all) const { return margin(all, all); }
    View expandWidth(bool expands = true) const;
    View expandHeight(bool expands = true) const;
    View expand() const { return expandWidth().expandHeight(); }
    View align(Align horizontal, Align vertical = Align::fill) const;
    View centered() const { return align(Align::center, Align::center); }
    View minimumSize(Size) const;
    /// Centred, and no wider than this.
    View maximumWidth(int) const;
    /// Exactly this wide, whatever it holds.
    View width(Live<int>) const;
    /// Lets the view be made as narrow as `minimum`, and tells the width that it gets.
    View readsWidth(Binding<int> width, int minimum) const;
    /// Keeps what is inside within the view's rounded corners.
    View clipped() const;
    /// The pointer goes through to what lies beneath.
    View passive() const;

    // Life

    /// Holds `value`, such as a subscription or a screen's model, as long as the view lives.
    template <typename T>
    View keep(T value) const {
        return hold(std::make_shared<T>(std::move(value)));
    }
    /// Starts a coroutine that is cancelled with the view.
    View task(std::function<Task<>()> body) const;
    View onAppear(Action) const;

    // Input

    View onClick(Action) const;
    View onMiddleClick(Action) const;
    /// Sees keys before the focused control does; returns whether it used the key.
    View onKey(std::function<bool(const KeyPress&)>) const;
    /// Such as "<Control>t". It works while the focus is anywhere in the view, also in a field or a page.
    View shortcut(const std::string& keys, Action) const;
    /// The same for the whole window that shows the view, also while nothing in it has the focus, as after the
    /// focused control went away. It ends with the view, and gives way to a `shortcut` of the same keys on a view
    /// that holds the focus.
    View windowShortcut(const std::string& keys, Action) const;
    /// Opens on the secondary button and the menu key.
    View contextMenu(std::function<std::vector<MenuItem>()>) const;
    /// Tells whether the focus is in the view, and puts it there when set to true.
    View focused(Binding<bool>) const;
    /// Takes the focus when it appears.
    View autofocus() const;
    /// Lets a view that is no control hold the focus.
    View focusable() const;
    /// Keeps the focus where it is when this view, or a control in it, is clicked.
    View refusesFocus() const;
    /// While shown, as a dialog drawn within the window, the view keeps the keys: nothing else in its window can be
    /// reached by Tab or the arrows, which go round its own controls. It takes the focus as it appears, and gives it
    /// back to where it was as it goes.
    View keepsKeys() const;
    /// While the focus is in the view, Tab and Shift+Tab go round its own controls, from its last to its first and
    /// back, rather than out of it. Unlike `keepsKeys`, nothing else is held: a shortcut still moves the focus out,
    /// as to the address field, and the view need not close for that.
    View keepsTabWithin() const;
    /// Scrolls the view into sight each time the condition becomes true.
    View scrollsIntoView(Live<bool> when) const;
    void focus() const;

    // As a screen of a `NavigationStack` or a sheet

    View title(LiveText) const;
    /// Controls for the two ends of the header bar.
    View toolbar(std::vector<View> leading, std::vector<View> trailing) const;

    // Presenting. Closing writes false; writing false closes.

    /// A modal window over this view's own, holding a `NavigationStack` whose root is the built screen.
    View sheet(Binding<bool> isShown, ViewBuilder screen, Size size = {600, 680}) const;
    /// The chosen button's action runs first, then false is written.
    View alert(Binding<bool> isShown, std::function<Alert()>) const;

private:
    View hold(std::shared_ptr<void>) const;

    std::shared_ptr<_GtkWidget> widget_;
};

/// Where the focus was before a panel took it, so that closing the panel gives it back.
class FocusReturn {
public:
    /// Remembers the control that has the focus in the window of `target`, unless it is within `target`, and moves
    /// the focus into `target`. Returns whether `target` has it now.
    bool lend(const View& target);
    /// Remembers the control that has the focus, as `lend` does, and leaves the focus there: for a view that the
    /// user enters by keys, which gives the focus back to what opened it.
    void remember(const View& target);
    /// Back to the remembered control, if it is still shown in that window.
    void giveBack() const;

private:
    std::shared_ptr<void> previous_;
};

/// For `sheet` and `alert`: true while an optional observable has a value; writing false empties it.
template <typename Source>
Binding<bool> isPresent(Source& source) {
    return {[&source] { return source.get().has_value(); }, [&source](bool) { source.set(std::nullopt); }};
}

/// A screen's own tasks. Keep the scope with the view, and capture the pointer in actions only, not in tasks.
inline std::shared_ptr<TaskScope> makeTasks() {
    return std::make_shared<TaskScope>();
}

} // namespace Harnwick::UI
