#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// A 128-bit identifier. The default value is all zeros; `generate()` makes a random one.
class UUID {
public:
    static UUID generate();
    /// Reads the hyphenated form in either letter case.
    static std::optional<UUID> parse(std::string_view text);

    /// The hyphenated form in upper case.
    std::string string() const;
    std::string_view bytes() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

    auto operator<=>(const UUID&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace Harnwick

template <>
struct std::hash<Harnwick::UUID> {
    std::size_t operator()(const Harnwick::UUID& id) const { return std::hash<std::string_view>{}(id.bytes()); }
};
