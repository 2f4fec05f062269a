#include "Core/Security/ScriptMessagePolicy.h"

#include "Platform/Text/Text.h"

namespace Harnwick::ScriptMessagePolicy {

namespace {

void bound(JSON& value) {
    if (auto* text = value.get_ptr<JSON::string_t*>()) {
        text->resize(Text::prefix(*text, longestString).size());
    } else if (auto* elements = value.get_ptr<JSON::array_t*>()) {
        elements->resize(std::min(elements->size(), longestArray));
    } else if (auto* members = value.get_ptr<JSON::object_t*>()) {
        std::erase_if(*members, [](const auto& member) { return member.second.is_null(); });
        for (auto& [key, member] : *members)
            bound(member);
    }
}

} // namespace

bool isAllowed(std::string_view handlerName) {
    return handlerName == "hwkxPrivacy" || handlerName == "hwkxSelection" || handlerName == "hwkxFilters";
}

std::optional<JSON> parseJSONObject(std::string_view text) {
    auto value = parseJSON(text);
    if (!value || !value->is_object())
        return std::nullopt;
    return std::make_optional(sanitize(std::move(*value)));
}

std::optional<JSON> parseMessageBody(JSON body) {
    if (body.is_string())
        return parseJSONObject(body.get_ref<const std::string&>());
    if (!body.is_object())
        return std::nullopt;
    return std::make_optional(sanitize(std::move(body)));
}

JSON sanitize(JSON object) {
    bound(object);
    return object;
}

} // namespace Harnwick::ScriptMessagePolicy
