#include "Views/Shared/Appearance.h"

#include "Platform/UI/UI.h"
#include "Views/Shared/Resources.h"

#include <fmt/format.h>

#include <cmath>

namespace Harnwick {

using namespace UI;

namespace {

std::string colorDefinitions(const Appearance& appearance) {
    const bool isOLED = appearance.mode == AppearanceMode::oled;
    const auto accent = cssColor(colorOf(appearance.accent));
    const auto window = cssColor(isOLED ? AppTheme::oledBackground : colorOf(appearance.background));
    const auto label = cssColor(AppTheme::primaryLabel);
    const bool isDark = colorScheme() == ColorScheme::dark;
    const auto raised = [&](double amount) { return fmt::format("mix({}, white, {})", window, isDark ? amount : 0.8); };
    const std::pair<const char*, std::string> colors[] = {
        {"accent_color", accent},
        {"accent_bg_color", accent},
        {"accent_fg_color", cssColor(AppTheme::onAccent)},
        {"window_bg_color", window},
        {"window_fg_color", label},
        {"headerbar_bg_color", window},
        {"headerbar_fg_color", label},
        {"card_fg_color", label},
        {"view_bg_color", raised(0)},
        {"popover_bg_color", raised(0.1)},
        {"dialog_bg_color", raised(0.1)},
        {"canvas", isOLED ? window : cssColor(AppTheme::canvas)},
        {"privateTint", cssColor(AppTheme::privateTint)},
        {"primaryLabel", label},
        {"secondaryLabel", cssColor(AppTheme::secondaryLabel)},
        {"tertiaryLabel", cssColor(AppTheme::tertiaryLabel)},
        {"assistantIncomingFill", cssColor(AppTheme::assistantIncomingFill)},
        {"currentPageDot", cssColor(AppTheme::currentPageDot)},
    };
    std::string css;
    for (const auto& [name, value] : colors)
        css += fmt::format("@define-color {} {};\n", name, value);
    return css;
}

/// A plain colour, with three soft glows on the standard background.
std::string startPageBackdrop(const Appearance& appearance) {
    if (appearance.background != BackgroundChoice::standard)
        return ".start-page-background { background: @window_bg_color; }";

    struct Glow {
        DynamicColor color;
        const char* center;
        int startRadius;
        int endRadius;
    };
    const auto tinted = [](Color color, double light, double dark) {
        return DynamicColor{color.withAlpha(light), color.withAlpha(dark)};
    };
    const Glow frontToBack[] = {{tinted({0.88, 0.82, 1.00}, 0.28, 0.12), "96% 18%", 4, 260},
                                {tinted({1.00, 0.86, 0.76}, 0.62, 0.16), "52% 102%", 20, 460},
                                {tinted({0.72, 0.86, 1.00}, 0.70, 0.22), "8% 4%", 8, 420}};
    std::string layers;
    for (const auto& glow : frontToBack) {
        const auto color = glow.color.in(colorScheme());
        layers += fmt::format("radial-gradient(circle {0}px at {1}, {2} {3}px, {4} {0}px), ", glow.endRadius,
                              glow.center, cssColor(color), glow.startRadius, cssColor(color.withAlpha(0)));
    }
    constexpr DynamicColor base{{0.99, 0.99, 0.995}, {0.07, 0.08, 0.10}};
    return fmt::format(".start-page-background {{ background: {}{}; }}", layers,
                       cssColor(appearance.mode == AppearanceMode::oled ? AppTheme::oledBackground : base));
}

} // namespace

Subscription applyAppearance(std::function<Appearance()> choices) {
    useStyleSheet(Resources::Theme_css());
    return effect([choices = std::move(choices)] {
        const auto appearance = choices();
        preferColorScheme(colorSchemeOf(appearance.mode));
        setReducesMotion(appearance.reducesMotion);
        setThemeSheet(colorDefinitions(appearance) + startPageBackdrop(appearance));
    });
}

View NimbrelMark(int size) {
    const double area = 0.86 * size;
    const double radius = 0.28 * area;
    const Circle moon{0.52 * area, 0.5 * area, radius};
    const Circle shade{moon.x + 0.42 * radius, moon.y - 0.04 * radius, 0.78 * radius};
    const auto side = static_cast<int>(std::lround(area));
    const auto tile = fmt::format("border-radius: {}px;"
                                  "background: radial-gradient(circle {}px at 0% 0%, #292e33 4px, #0d0e0f 100%);"
                                  "box-shadow: 0 {}px {}px alpha(@accent_color, 0.28),"
                                  " inset 1px 1px alpha(white, 0.18), inset 0 0 0 1px alpha(white, 0.04);",
                                  0.28 * size, size, 0.04 * size, 2 * 0.12 * size);
    return Overlay(VStack(0, {}).minimumSize({size, size}).css(tile),
                   {Circles({side, side}, {moon, shade}, Color::grey(1).withAlpha(0.94))})
        .centered()
        .spokenAs("Veltrose");
}

View StartPageBackground(const View& content) {
    return VStack(0, {content.expand()}).style("start-page-background");
}

} // namespace Harnwick
