#include "Core/Utilities/Theme.h"

namespace Harnwick {

std::optional<ColorScheme> colorSchemeOf(AppearanceMode mode) {
    if (mode == AppearanceMode::system)
        return std::nullopt;
    return mode == AppearanceMode::light ? ColorScheme::light : ColorScheme::dark;
}

DynamicColor colorOf(AccentChoice accent) {
    switch (accent) {
    case AccentChoice::teal: break;
    case AccentChoice::indigo: return {{0.22, 0.28, 0.72}, {0.62, 0.70, 1.00}};
    case AccentChoice::grape: return {{0.44, 0.20, 0.64}, {0.86, 0.68, 1.00}};
    case AccentChoice::orange: return {{0.78, 0.32, 0.04}, {1.00, 0.66, 0.32}};
    case AccentChoice::sage: return {{0.24, 0.46, 0.22}, {0.62, 0.86, 0.52}};
    }
    return {{0.00, 0.42, 0.40}, {0.42, 0.90, 0.82}};
}

DynamicColor colorOf(BackgroundChoice background) {
    const auto rgb = [](std::uint32_t light, std::uint32_t dark) {
        return DynamicColor{Color::fromRGB(light), Color::fromRGB(dark)};
    };
    switch (background) {
    case BackgroundChoice::standard: break;
    case BackgroundChoice::charcoal: return rgb(0xE5E5E3, 0x272B2D);
    case BackgroundChoice::stone: return rgb(0xEAE6DF, 0x302D29);
    case BackgroundChoice::granite: return rgb(0xE1E0DE, 0x303033);
    case BackgroundChoice::graphite: return rgb(0xDEDFE2, 0x25272D);
    case BackgroundChoice::gunmetal: return rgb(0xDCE3E4, 0x243137);
    case BackgroundChoice::slate: return rgb(0xDFE5EC, 0x283344);
    case BackgroundChoice::iron: return rgb(0xE4E1E0, 0x302E2D);
    case BackgroundChoice::steel: return rgb(0xDEE5E9, 0x303B43);
    case BackgroundChoice::basalt: return rgb(0xE3E2DF, 0x262725);
    case BackgroundChoice::onyx: return rgb(0xDDDDE0, 0x16171B);
    case BackgroundChoice::obsidian: return rgb(0xE2DFE8, 0x1B1822);
    case BackgroundChoice::ash: return rgb(0xEEEBE7, 0x36332F);
    case BackgroundChoice::smoke: return rgb(0xEBE8ED, 0x353039);
    case BackgroundChoice::concrete: return rgb(0xE5E4E0, 0x383833);
    }
    return rgb(0xF7F7F5, 0x171A1C);
}

} // namespace Harnwick
