#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/Enumeration.h"
#include "Platform/Base/UUID.h"
#include "Platform/JSON/JSONForward.h"
#include "Platform/URL/URL.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <tuple>

/// JSON for source files; headers include "Platform/JSON/JSONForward.h". Objects keep their keys sorted.
///
/// Dates, UUIDs, URLs, enumerations with a table of cases and optionals convert by themselves. So does a
/// struct that has a table of its fields beside it; an empty optional is then left out, and every other
/// field is required:
///
///     constexpr auto jsonFields(const Lens*) {
///         return std::tuple(JSONField("id", &Lens::id), JSONField("note", &Lens::note));
///     }
namespace Harnwick {

/// Reads text from outside: none when it is malformed or nested deeper than any honest document.
/// Half a surrogate pair, as a script's cut can leave, becomes U+FFFD.
std::optional<JSON> parseJSON(std::string_view text);

/// Compact, or indented by two spaces. Malformed UTF-8 is replaced. Also fit to stand in a script as a literal.
std::string jsonText(const JSON& value);
std::string prettyJSONText(const JSON& value);

/// The member `key`, or null when there is none or `object` is no object.
const JSON& memberOf(const JSON& object, std::string_view key);

/// All or nothing: none when anything has the wrong type.
template <typename T>
std::optional<T> fromJSON(const JSON& value);

template <typename T>
std::optional<T> decodeJSON(std::string_view text) {
    const auto value = Harnwick::parseJSON(text);
    return value ? fromJSON<T>(*value) : std::nullopt;
}

/// The member `key` if it is there and has the type.
template <typename T>
std::optional<T> memberAs(const JSON& object, std::string_view key) {
    return fromJSON<T>(memberOf(object, key));
}

template <typename Owner, typename T>
struct JSONField {
    constexpr JSONField(const char* key, T Owner::* member) : key(key), member(member) {}

    const char* key;
    T Owner::* member;
};

// Seconds since 2001, and an upper-case UUID.
void to_json(JSON&, const Date&);
void from_json(const JSON&, Date&);
void to_json(JSON&, const UUID&);
void from_json(const JSON&, UUID&);
void to_json(JSON&, const URL&);
void from_json(const JSON&, URL&);

namespace Detail {

[[noreturn]] void throwWrongJSONType();
/// 1.0 is an integer; 1.5, "1" and true are not.
std::optional<std::int64_t> exactInteger(const JSON&);

template <typename T>
T strictly(const JSON& value) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        const auto number = exactInteger(value);
        if (!number || !std::in_range<T>(*number))
            throwWrongJSONType();
        return static_cast<T>(*number);
    } else {
        return value.get<T>();
    }
}

template <typename T>
concept HasJSONFields = requires(const T* value) { jsonFields(value); };

} // namespace Detail

template <typename T>
std::optional<T> fromJSON(const JSON& value) {
    try {
        return value.is_null() ? std::nullopt : std::optional<T>(Detail::strictly<T>(value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace Harnwick

template <typename T>
struct nlohmann::adl_serializer<std::optional<T>> {
    static void to_json(json& out, const std::optional<T>& value) { out = value ? json(*value) : json(); }
    static std::optional<T> from_json(const json& in) {
        return in.is_null() ? std::nullopt : std::optional(Harnwick::Detail::strictly<T>(in));
    }
};

template <Harnwick::Enumerated Enum>
struct nlohmann::adl_serializer<Enum> {
    static void to_json(json& out, Enum value) { out = Harnwick::rawValue(value); }
    static Enum from_json(const json& in) {
        return Harnwick::fromRawValue<Enum>(in.get_ref<const std::string&>()).value();
    }
};

template <Harnwick::Detail::HasJSONFields T>
struct nlohmann::adl_serializer<T> {
    static void to_json(json& out, const T& value) {
        out = json::object();
        const auto write = [&](const auto& field) {
            if (json member = value.*field.member; !member.is_null())
                out[field.key] = std::move(member);
        };
        std::apply([&](const auto&... fields) { (write(fields), ...); }, jsonFields(&value));
    }

    static T from_json(const json& in) {
        if (!in.is_object())
            Harnwick::Detail::throwWrongJSONType();
        T value{};
        const auto read = [&]<typename Owner, typename Member>(const Harnwick::JSONField<Owner, Member>& field) {
            value.*field.member = Harnwick::Detail::strictly<Member>(Harnwick::memberOf(in, field.key));
        };
        std::apply([&](const auto&... fields) { (read(fields), ...); }, jsonFields(&value));
        return value;
    }
};
