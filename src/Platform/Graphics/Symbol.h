#pragma once

#include <string_view>

namespace Harnwick {

/// An icon by its meaning: a name from the first column of Platform/UI/Symbols.tsv. The default is no icon.
class Symbol {
public:
    constexpr Symbol() = default;
    consteval explicit Symbol(const char* name) : name_(name) {}

    constexpr std::string_view name() const { return name_; }
    constexpr explicit operator bool() const { return !name_.empty(); }
    bool operator==(const Symbol&) const = default;

private:
    std::string_view name_;
};

} // namespace Harnwick
