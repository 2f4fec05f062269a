#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

std::string titleOfBackground(BackgroundChoice choice) {
    if (choice == BackgroundChoice::standard)
        return "Default";
    auto title = std::string(rawValue(choice));
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

View PreviewCard(SettingsStore& settings) {
    const auto fill = [&settings] {
        const auto background = *settings.backgroundChoice == BackgroundChoice::standard
                                    ? std::string("@window_bg_color")
                                    : cssColor(colorOf(*settings.backgroundChoice));
        return fmt::format("background: {}; border-radius: 16px; padding: 14px;", background);
    };
    const auto accent = [&settings] { return fmt::format("color: {};", cssColor(colorOf(*settings.accent))); };
    return VStack(12, {Heading([&settings] { return titleOfBackground(*settings.backgroundChoice); }),
                       Footnote("Readable text, adaptive surfaces, your accent."),
                       HStack(6, {Icon(Symbol("sparkles")), Label("Preview")}).css(accent)})
        .css(fill)
        .margin(6);
}

} // namespace

View AppearanceSettingsView(AppEnvironment& env) {
    auto& settings = env.settings;
    return Form("Appearance",
                {Section("", {Picker("Theme", choicesOf(settings.appearance))}),
                 Section("Background",
                         {Picker("Background color", choicesOf(Binding<BackgroundChoice>(settings.backgroundChoice),
                                                               allCases<BackgroundChoice>(), titleOfBackground))
                              .identifier("appearance.background"),
                          PreviewCard(settings)},
                         "Colors adapt to Light and Dark. OLED Black keeps a true-black canvas. Website colors are "
                         "controlled by each site."),
                 Section("", {Picker("Accent", choicesOf(settings.accent)),
                              Link("Page Zoom", [&env] { return PageZoomSettingsView(env); },
                                   {.symbol = Symbol("textformat.size")})})});
}

} // namespace Harnwick
