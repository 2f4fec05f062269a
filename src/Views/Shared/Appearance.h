#pragma once

#include "Core/Utilities/Theme.h"
#include "Platform/UI/View.h"

namespace Harnwick {

struct Appearance {
    AppearanceMode mode = AppearanceMode::system;
    AccentChoice accent = AccentChoice::teal;
    BackgroundChoice background = BackgroundChoice::standard;
    bool reducesMotion = false;
};

/// Dresses every window, and follows the choices and the system's colour scheme until the subscription ends.
///
/// Style sheets can then name the colours of `AppTheme` (@privateTint, @canvas, @secondaryLabel, …), and views
/// can use the classes of Theme.css.
Subscription applyAppearance(std::function<Appearance()> choices);

/// The brand mark: a crescent on a dark tile.
UI::View NimbrelMark(int size = 120);

/// `content` on the backdrop of the start page.
UI::View StartPageBackground(const UI::View& content);

} // namespace Harnwick
