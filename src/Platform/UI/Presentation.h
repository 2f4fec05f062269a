#pragma once

#include "Platform/Graphics/Symbol.h"
#include "Platform/UI/View.h"

namespace Harnwick::UI {

/// Shows one screen at a time under a header bar with its `title` and `toolbar`, and a way back.
View NavigationStack(View root);

/// A screen with its header bar, for a place in a window that has its own buttons elsewhere; or, where it
/// `endsWindow` at the right, the window's closing buttons at its end.
View Panel(View screen, bool endsWindow = false);

/// One entry of a `SplitView`'s sidebar, and the screen that it shows.
struct Pane {
    /// The title of the group that the entry stands in. Entries with a symbol come first; a run of entries without
    /// one and without a title is set apart by a line.
    std::string section;
    std::string title;
    Symbol symbol;
    ViewBuilder screen;
    std::string identifier;
};

struct SplitOptions {
    /// The sidebar's title.
    std::string title;
    /// Controls for the trailing end of the header bar, such as a `DoneButton`. They stand over the shown pane, and
    /// over the sidebar while there is only one column.
    std::function<std::vector<View>()> trailing;
};

/// A sidebar of panes with the chosen one beside it, the first one at first. Where the window is too narrow for
/// both, one column: the sidebar, and a chosen pane over it with a way back. Each pane is the root of a navigation
/// stack of its own, built anew when it is chosen.
View SplitView(std::vector<Pane>, SplitOptions);

/// Closes the sheet: "Done", or a title such as "Cancel". A sheet whose first screen has one shows no close button of
/// its own.
View DoneButton(LiveText title = "Done");

struct AlertButton {
    enum class Role { normal, suggested, destructive, cancel };

    std::string title;
    Action action;
    Role role = Role::normal;
};

struct Alert {
    std::string title;
    std::string message;
    /// Closing the alert by Escape counts as the cancel button. None is one "OK", in the desktop's language, that
    /// closes it.
    std::vector<AlertButton> buttons;
    /// Such as a field, shown under the message.
    View content;
};

/// An alert that asks before `action`, which cannot be undone.
Alert confirmation(std::string title, std::string message, std::string actionTitle, Action action);

// For the action of a control: each of these works on the screen that the control is in.

void pushScreen(View screen);
void popScreen();
/// Closes the sheet.
void dismiss();
/// The alert ends with the window or sheet.
void showAlert(Alert);
/// So does this sheet.
void showSheet(View screen, Size size = {600, 680});

/// A short notice at the foot of the window. From a task, that is the window that the user worked in last. A notice
/// of a `topic`, such as the store that it speaks of, takes the place of what an earlier one of that topic still
/// shows in any window, since that one may no longer be true.
void showToast(const std::string& text, const std::string& topic = {});
/// Takes away what any window still shows of the topic, as a screen does that says something later of it itself.
void withdrawToasts(const std::string& topic);

/// A notice of work that the user has begun, such as "Saving…", at the foot of their window until `finish` says how
/// it went in its place. Each takes the place of what an earlier notice of its `topic` still shows in that window,
/// so that nothing there speaks of an earlier piece of work while this one runs. Once a later notice of the topic
/// has taken its place, `finish` says only a failure, after that one. Ending unfinished, it takes its notice away.
class ProgressToast {
public:
    ProgressToast(std::string topic, const std::string& text);
    ProgressToast(ProgressToast&&) = default;
    ProgressToast& operator=(ProgressToast&&) = default;
    ~ProgressToast();

    void finish(const std::string& text, bool isFailure);

private:
    std::string topic_;
    /// A weak reference to the window, and the toast.
    std::shared_ptr<void> window_;
    std::shared_ptr<void> toast_;
};

} // namespace Harnwick::UI
