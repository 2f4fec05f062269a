#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace Harnwick {

/// One row of an enumeration's table. Declaring the table beside the enumeration,
///
///     constexpr auto casesOf(Fruit) {
///         return std::to_array<Case<Fruit>>({{Fruit::apple, "apple", "Apple"}, {Fruit::fig, "fig", "Fig"}});
///     }
///
/// gives it the functions below and lets it be stored, written as JSON and offered in a picker.
template <typename Enum>
struct Case {
    Enum value;
    std::string_view rawValue;
    std::string_view title = rawValue;
};

template <typename Enum>
concept Enumerated = std::is_enum_v<Enum> && requires(Enum value) { casesOf(value); };

template <Enumerated Enum>
inline constexpr auto caseTable = casesOf(Enum{});

template <Enumerated Enum>
constexpr const auto& caseOf(Enum value) {
    for (const auto& row : caseTable<Enum>) {
        if (row.value == value)
            return row;
    }
    return caseTable<Enum>.front();
}

/// The text that stands for `value` in files and messages.
template <Enumerated Enum>
constexpr std::string_view rawValue(Enum value) {
    return caseOf(value).rawValue;
}

/// The text that the user sees.
template <Enumerated Enum>
constexpr std::string_view titleOf(Enum value) {
    return caseOf(value).title;
}

template <Enumerated Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view text) {
    for (const auto& row : caseTable<Enum>) {
        if (row.rawValue == text)
            return row.value;
    }
    return std::nullopt;
}

template <Enumerated Enum>
std::vector<Enum> allCases() {
    std::vector<Enum> values;
    for (const auto& row : caseTable<Enum>)
        values.push_back(row.value);
    return values;
}

} // namespace Harnwick
