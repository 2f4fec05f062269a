#include "Features/FilterRules/CosmeticFilter.h"

#include "Platform/Text/Text.h"

#include <algorithm>
#include <span>

namespace Harnwick {
namespace {

constexpr std::size_t maximumBodyLength = 2000;
constexpr std::string_view styleOperator = ":style(";

constexpr std::string_view proceduralOperators[] = {
    ":has-text(",
    ":contains(",
    ":-abp-contains(",
    ":upward(",
    ":nth-ancestor(",
    ":matches-css(",
    ":matches-css-before(",
    ":matches-css-after(",
    ":min-text-length(",
    ":xpath(",
    ":matches-attr(",
    ":matches-path(",
    ":matches-media(",
    ":-abp-has(",
    ":if(",
    ":if-not(",
    ":remove()",
    ":watch-attr(",
    ":others(",
};
constexpr std::string_view unsupportedOperators[] = {
    ":matches-prop(", ":shadow", ":spath(", ":remove-attr(", ":remove-class(", ":-abp-properties(",
};
constexpr std::string_view unsafeInBodies[] = {"{", "}", "</", "/*"};
constexpr std::string_view unsafeInStyles[] = {"{", "}", "<", "\\", "url(", "expression", "image-set(", "@import"};

bool containsAny(std::string_view text, std::span<const std::string_view> parts) {
    return std::ranges::any_of(parts, [&](auto part) { return Text::contains(text, part); });
}

bool isSafeSelector(std::string_view text) {
    return !text.empty() && !text.starts_with('@') && !text.starts_with(":style");
}

/// The page runtime has the same test, for styles in the middle of a procedural filter.
bool isSafeStyle(std::string_view declarations) {
    return !declarations.empty() && !containsAny(Text::lowercased(declarations), unsafeInStyles);
}

} // namespace

std::optional<CosmeticFilter::Selector> CosmeticFilter::Selector::parse(std::string_view written) {
    const auto body = Text::trim(written, Text::isSpace);
    if (Text::isLongerThan(body, maximumBodyLength) || containsAny(body, unsupportedOperators) ||
        containsAny(body, unsafeInBodies))
        return std::nullopt;

    const auto styleStart = body.ends_with(')') ? body.rfind(styleOperator) : std::string_view::npos;
    const bool hasStyle = styleStart != std::string_view::npos;
    const auto declarations = hasStyle ? Text::withoutSuffix(body.substr(styleStart + styleOperator.size()), ")") : "";
    if (hasStyle && !isSafeStyle(declarations))
        return std::nullopt;
    if (containsAny(body, proceduralOperators))
        return Selector{Kind::procedural, std::string(body)};

    const auto selector = body.substr(0, styleStart);
    if (!isSafeSelector(selector))
        return std::nullopt;
    return Selector{hasStyle ? Kind::style : Kind::hide, std::string(selector), std::string(declarations)};
}

} // namespace Harnwick
