#pragma once

#include "Platform/UI/Widget.h"

/// What every window of the kit has around its content, and what ties a window to its sheets and alerts.
namespace Harnwick::UI::WindowFrame {

/// Gives `content` a place for toasts and for the cover.
View around(const View& content);
View of(GtkWindow*);

/// Shows `text` at the foot of the window, or of the sheet over it. A toast of a `topic` takes the place of what an
/// earlier one of that topic still shows, in this window or any other; a lasting one stays until then. Returns the
/// toast, which the window owns.
GObject* addToast(GtkWindow*, const std::string& text, const std::string& topic = {}, bool isLasting = false);
/// Whether `toast` is still shown or waiting to be, and no later one of its topic has taken its place.
bool isCurrentToast(GObject* toast);
/// Takes a toast away before its time.
void withdrawToast(GObject* toast);
/// Takes away what any window still shows of the topic.
void withdrawTopic(const std::string& topic);

/// Hides or shows the content of a window, and of every sheet and alert that is or will be over it.
void setCovered(GtkWindow*, bool isCovered);

/// Lays `gate` over the window's content in place of it, and covers every sheet and alert over the window, until
/// it is called again with no view. The privacy cover still goes over the gate.
void setGate(GtkWindow*, const View& gate);

/// Whether the window, or a sheet or alert over it, has the focus.
bool isActive(GtkWindow*);
/// Changes when any sheet or alert gains or loses the focus.
Revision& modalActivity();

/// Shows `window` over `parent` until the subscription ends.
Subscription presentModal(const View& window, GtkWindow* parent);

} // namespace Harnwick::UI::WindowFrame
