#pragma once

#include "Platform/Base/Enumeration.h"
#include "Platform/Graphics/Color.h"

namespace Harnwick {

enum class AppearanceMode { system, light, dark, oled };
enum class AccentChoice { teal, indigo, grape, orange, sage };
enum class BackgroundChoice {
    standard,
    charcoal,
    stone,
    granite,
    graphite,
    gunmetal,
    slate,
    iron,
    steel,
    basalt,
    onyx,
    obsidian,
    ash,
    smoke,
    concrete
};

/// None for the mode that follows the system.
std::optional<ColorScheme> colorSchemeOf(AppearanceMode);
DynamicColor colorOf(AccentChoice);
DynamicColor colorOf(BackgroundChoice);

/// The fixed palette. The style sheet knows each colour by the same name.
namespace AppTheme {

inline constexpr DynamicColor privateTint{{0.36, 0.28, 0.68}, {0.78, 0.72, 1.00}};
inline constexpr DynamicColor oledBackground{Color::grey(0), Color::grey(0)};
inline constexpr DynamicColor canvas{{0.97, 0.97, 0.96}, {0.09, 0.10, 0.11}};
inline constexpr DynamicColor primaryLabel{Color::grey(0.08), Color::grey(0.97)};
inline constexpr DynamicColor secondaryLabel{{0.26, 0.30, 0.32}, {0.78, 0.82, 0.84}};
inline constexpr DynamicColor tertiaryLabel{{0.40, 0.43, 0.45}, {0.62, 0.66, 0.68}};
inline constexpr DynamicColor onAccent{Color::grey(1), Color::grey(0.06)};
inline constexpr DynamicColor assistantIncomingFill{{0.93, 0.94, 0.94}, {0.16, 0.18, 0.20}};
inline constexpr DynamicColor currentPageDot{Color::grey(0.14), Color::grey(0.94)};
inline constexpr DynamicColor otherPageDot{Color::grey(0.58), Color::grey(0.42)};

} // namespace AppTheme

constexpr auto casesOf(AppearanceMode) {
    using enum AppearanceMode;
    return std::to_array<Case<AppearanceMode>>({
        {system, "system", "System"},
        {light, "light", "Light"},
        {dark, "dark", "Dark"},
        {oled, "oled", "OLED Black"},
    });
}

constexpr auto casesOf(AccentChoice) {
    using enum AccentChoice;
    return std::to_array<Case<AccentChoice>>({
        {teal, "teal", "Teal"},
        {indigo, "indigo", "Indigo"},
        {grape, "grape", "Grape"},
        {orange, "orange", "Orange"},
        {sage, "sage", "Sage"},
    });
}

constexpr auto casesOf(BackgroundChoice) {
    using enum BackgroundChoice;
    return std::to_array<Case<BackgroundChoice>>({
        {standard, "standard", "Default"},
        {charcoal, "charcoal", "Charcoal"},
        {stone, "stone", "Stone"},
        {granite, "granite", "Granite"},
        {graphite, "graphite", "Graphite"},
        {gunmetal, "gunmetal", "Gunmetal"},
        {slate, "slate", "Slate"},
        {iron, "iron", "Iron"},
        {steel, "steel", "Steel"},
        {basalt, "basalt", "Basalt"},
        {onyx, "onyx", "Onyx"},
        {obsidian, "obsidian", "Obsidian"},
        {ash, "ash", "Ash"},
        {smoke, "smoke", "Smoke"},
        {concrete, "concrete", "Concrete"},
    });
}

} // namespace Harnwick
