#pragma once

#include <cstdint>

namespace Harnwick {

/// sRGB, each component from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color grey(double value) { return {value, value, value}; }
    /// From 0xRRGGBB.
    static constexpr Color fromRGB(std::uint32_t rgb) {
        return {(rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0};
    }

    constexpr Color withAlpha(double opacity) const { return {red, green, blue, opacity}; }
    bool operator==(const Color&) const = default;
};

enum class ColorScheme { light, dark };

struct DynamicColor {
    Color light;
    Color dark;

    constexpr Color in(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    bool operator==(const DynamicColor&) const = default;
};

} // namespace Harnwick
