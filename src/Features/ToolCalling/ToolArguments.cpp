#include "Features/ToolCalling/ToolArguments.h"

#include "Core/Security/ScriptMessagePolicy.h"
#include "Features/ToolCalling/ToolJSON.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <vector>

namespace Harnwick {
namespace {

std::string describe(const JSON& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_number())
        return ToolJSON::numberText(value.get<double>());
    return ToolJSON::compact(value);
}

bool readsAsFalse(const JSON& value) {
    return (value.is_boolean() && !value.get<bool>()) || (value.is_number() && value.get<double>() == 0);
}

std::string joined(const JSON& object, std::string_view between, std::string_view separator, bool leavesOutFalse) {
    std::vector<std::string> pieces;
    for (const auto& [key, value] : object.items()) {
        if (!leavesOutFalse || !readsAsFalse(value))
            pieces.push_back(key + std::string(between) + describe(value));
    }
    return Text::join(pieces, separator);
}

} // namespace

ToolArguments::ToolArguments() : object_(std::make_shared<const JSON>(JSON::object())) {}

std::optional<ToolArguments> ToolArguments::read(std::string_view json) {
    if (json.empty())
        return ToolArguments();
    auto object = ScriptMessagePolicy::parseJSONObject(json);
    if (!object)
        return std::nullopt;
    return ToolArguments(std::make_shared<const JSON>(std::move(*object)));
}

std::optional<std::string> ToolArguments::text(std::string_view key) const {
    const auto& value = memberOf(*object_, key);
    if (value.is_string() || value.is_number() || value.is_boolean())
        return describe(value);
    return std::nullopt;
}

std::optional<std::string> ToolArguments::text(std::string_view key, std::string_view otherKey) const {
    if (auto found = text(key))
        return found;
    return text(otherKey);
}

std::optional<std::int64_t> ToolArguments::integer(std::string_view key) const {
    const auto found = text(key);
    if (!found)
        return std::nullopt;
    return Text::toInteger(Text::withoutPrefix(*found, "+"));
}

bool ToolArguments::isTrue(std::string_view key) const {
    const auto& value = memberOf(*object_, key);
    return value.is_boolean() && value.get<bool>();
}

std::string ToolArguments::significantText() const {
    return joined(*object_, " ", " ", true);
}

std::string ToolArguments::canonicalText() const {
    // The object keeps its keys sorted, so the same members in another order give the same text.
    return joined(*object_, "=", "&", false);
}

std::optional<ToolArguments::Longest> ToolArguments::longest() const {
    std::optional<Longest> found;
    for (const auto& [key, value] : object_->items()) {
        const auto characters = Text::count(value.is_string() ? value.get_ref<const std::string&>() : jsonText(value));
        if (!found || characters > found->characters)
            found = Longest{key, characters};
    }
    return found;
}

bool ToolArguments::operator==(const ToolArguments& other) const {
    return object_ == other.object_ || *object_ == *other.object_;
}

} // namespace Harnwick
