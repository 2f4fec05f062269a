#pragma once

#include "Platform/UI/View.h"

namespace Harnwick::UI {

enum class ScenePhase {
    /// The window, or one of its sheets, has the focus.
    active,
    inactive,
    /// Minimised, behind the locked screen, or the computer suspending.
    background,
};

/// A main window. Its content brings its own header bar. Destroying this object closes it.
class Window : Pinned {
public:
    /// `onCloseRequest` runs in a later turn of the main loop, so it may destroy the window.
    Window(Size size, Size minimum, Action onCloseRequest);
    ~Window();

    void setContent(const View&);
    void setTitle(const std::string&);
    void present();
    void requestClose();

    const Observable<ScenePhase>& phase() const { return phase_; }
    const Observable<bool>& isFullScreen() const { return isFullScreen_; }
    void setFullScreen(bool);
    /// Blacks out the window with its sheets and alerts.
    void setCovered(bool);
    /// Shows `gate` in place of the content and hides the sheets and alerts, until it is called with no view.
    void setGate(const View& gate);

    /// The window itself, for shortcuts that hold wherever the focus is.
    const View& view() const { return window_; }

private:
    void updatePhase();

    View window_;
    View slot_;
    Observable<ScenePhase> phase_{ScenePhase::active};
    Observable<bool> isFullScreen_;
    Subscription pendingPhase_;
    Subscription pendingClose_;
};

} // namespace Harnwick::UI
