#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

#include <cmath>

namespace Harnwick {

using namespace UI;

namespace {

constexpr double presets[] = {0.75, 1.0, 1.25, 1.5, 2.0};

std::string percent(double zoom) {
    return fmt::format("{}%", static_cast<int>(std::floor(zoom * 100)));
}

} // namespace

View PageZoomSettingsView(AppEnvironment& env) {
    auto& tabs = env.tabs;
    const auto current = [&tabs] { return tabs.selectedTab() ? *tabs.selectedTab()->pageZoom : 1.0; };
    const auto set = [&tabs](double zoom) {
        if (const auto tab = tabs.selectedTab())
            tabs.setZoom(zoom, *tab);
    };
    std::vector<View> rows;
    for (const double preset : presets) {
        rows.push_back(ChoiceRow(percent(preset), [current, preset] { return std::abs(current() - preset) < 0.01; },
                                 {.symbol = Symbol("textformat.size"), .action = [set, preset] { set(preset); }}));
    }
    return Form("Page Zoom",
                {Section("", {SliderRow("Page Zoom", {current, set}, {.minimum = 0.75, .maximum = 2.0, .step = 0.25}),
                              Value("Current page", [current] { return percent(current()); })}),
                 Section("", {std::move(rows)}, "Zoom is remembered per website, except in Private Mode.")});
}

} // namespace Harnwick
