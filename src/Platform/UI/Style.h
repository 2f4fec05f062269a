#pragma once

#include "Platform/Graphics/Color.h"

#include <optional>
#include <string>
#include <string_view>

/// The look of all windows.
namespace Harnwick::UI {

/// Adds a compiled-in style sheet, once however often it is asked for.
void useStyleSheet(std::string_view resource);
/// Replaces the one sheet that holds the user's choices, such as colour definitions.
void setThemeSheet(const std::string& css);

/// None follows the system.
void preferColorScheme(std::optional<ColorScheme>);
/// The scheme in force. Observable.
ColorScheme colorScheme();

/// When false, the desktop's own setting decides.
void setReducesMotion(bool);

std::string cssColor(Color);
/// The variant for the scheme in force. Observable.
inline std::string cssColor(const DynamicColor& color) {
    return cssColor(color.in(colorScheme()));
}

} // namespace Harnwick::UI
