#include "Platform/JSON/JSON.h"

#include "Platform/Text/Text.h"

#include <cmath>

namespace Harnwick {
namespace {

constexpr int maximumDepth = 128;
constexpr std::size_t escapeLength = 6;

enum class Surrogate { none, lead, trail };

/// What kind of "\uXXXX" escape `text` begins with.
Surrogate surrogateAt(std::string_view text) {
    if (text.size() < escapeLength || !Text::startsWithIgnoringASCIICase(text, "\\ud"))
        return Surrogate::none;
    if (Text::contains("89abAB", text.substr(3, 1)))
        return Surrogate::lead;
    return Text::contains("cdefCDEF", text.substr(3, 1)) ? Surrogate::trail : Surrogate::none;
}

/// Replaces lone surrogates, and returns false when the text is nested too deeply.
bool prepare(std::string& text) {
    int depth = 0;
    bool isInString = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char byte = text[index];
        if (byte == '"') {
            isInString = !isInString;
        } else if (!isInString) {
            depth += (byte == '[' || byte == '{') - (byte == ']' || byte == '}');
            if (depth > maximumDepth)
                return false;
        } else if (byte == '\\') {
            const auto rest = std::string_view(text).substr(index);
            const auto kind = surrogateAt(rest);
            if (kind == Surrogate::lead && surrogateAt(rest.substr(escapeLength)) == Surrogate::trail)
                index += escapeLength;
            else if (kind != Surrogate::none)
                text.replace(index, escapeLength, "\\uFFFD");
            ++index;
        }
    }
    return true;
}

} // namespace

std::optional<JSON> parseJSON(std::string_view text) {
    std::string prepared(text);
    if (!prepare(prepared))
        return std::nullopt;
    auto value = JSON::parse(prepared, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return std::make_optional(std::move(value));
}

std::string jsonText(const JSON& value) {
    return value.dump(-1, ' ', false, JSON::error_handler_t::replace);
}

std::string prettyJSONText(const JSON& value) {
    return value.dump(2, ' ', false, JSON::error_handler_t::replace);
}

const JSON& memberOf(const JSON& object, std::string_view key) {
    static const JSON null;
    const auto member = object.find(key);
    return member == object.end() ? null : *member;
}

void to_json(JSON& out, const Date& date) {
    out = date.referenceTime();
}

void from_json(const JSON& in, Date& date) {
    date = Date::fromReferenceTime(in.get<double>());
}

void to_json(JSON& out, const UUID& id) {
    out = id.string();
}

void from_json(const JSON& in, UUID& id) {
    id = UUID::parse(in.get_ref<const std::string&>()).value();
}

void to_json(JSON& out, const URL& url) {
    out = url.string();
}

void from_json(const JSON& in, URL& url) {
    url = URL(in.get_ref<const std::string&>());
}

void Detail::throwWrongJSONType() {
    throw std::runtime_error("The data isn’t in the correct format.");
}

std::optional<std::int64_t> Detail::exactInteger(const JSON& value) {
    if (value.is_number_unsigned() && !std::in_range<std::int64_t>(value.get<std::uint64_t>()))
        return std::nullopt;
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        return std::nullopt;
    const auto number = value.get<double>();
    if (number != std::trunc(number) || std::abs(number) >= 0x1p63)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

} // namespace Harnwick
