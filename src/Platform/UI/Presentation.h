#pragma once

#include "Platform/UI/View.h"

namespace Harnwick::UI {

/// Shows one screen at a time under a header bar with its `title` and `toolbar`, and a way back.
View NavigationStack(View root);

/// A screen with its header bar, for a place in a window that has its own buttons elsewhere; or, where it
/// `endsWindow` at the right, the window's closing buttons at its end.
View Panel(View screen, bool endsWindow = false);

struct AlertButton {
    enum class Role { normal, suggested, destructive, cancel };

    std::string title;
    Action action;
    Role role = Role::normal;
};

struct Alert {
    std::string title;
    std::string message;
    /// Closing the alert by Escape counts as the cancel button.
    std::vector<AlertButton> buttons = {{.title = "OK", .role = AlertButton::Role::cancel}};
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

/// A short notice at the foot of the window. From a task, that is the window that the user worked in last.
void showToast(const std::string& text);

} // namespace Harnwick::UI
