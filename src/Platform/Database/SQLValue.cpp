#include "Platform/Database/SQLValue.h"

#include <fmt/format.h>

#include <charconv>
#include <span>

namespace Harnwick {

namespace {

template <typename T>
T take(SQLValue& stored) {
    auto* value = std::get_if<T>(&stored);
    return value ? std::move(*value) : T{};
}

} // namespace

SQLValue SQLCoding<double>::encode(double value) {
    return value;
}

double SQLCoding<double>::decode(SQLValue stored) {
    return take<double>(stored);
}

SQLValue SQLCoding<Date>::encode(Date value) {
    return value.unixTime();
}

Date SQLCoding<Date>::decode(SQLValue stored) {
    return Date::fromUnixTime(take<double>(stored));
}

SQLValue SQLCoding<std::string>::encode(std::string value) {
    return value;
}

std::string SQLCoding<std::string>::decode(SQLValue stored) {
    return take<std::string>(stored);
}

SQLValue SQLCoding<UUID>::encode(const UUID& value) {
    return value.string();
}

UUID SQLCoding<UUID>::decode(SQLValue stored) {
    return UUID::parse(take<std::string>(stored)).value_or(UUID());
}

SQLValue SQLCoding<Bytes>::encode(Bytes value) {
    return value;
}

Bytes SQLCoding<Bytes>::decode(SQLValue stored) {
    return take<Bytes>(stored);
}

SQLValue SQLCoding<std::vector<float>>::encode(const std::vector<float>& values) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    return Bytes(bytes, bytes + std::span(values).size_bytes());
}

std::vector<float> SQLCoding<std::vector<float>>::decode(SQLValue stored) {
    const auto bytes = take<Bytes>(stored);
    std::vector<float> values(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), std::span(values).size_bytes(), reinterpret_cast<std::uint8_t*>(values.data()));
    return values;
}

SQLValue SQLCoding<std::vector<std::string>>::encode(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& value : values)
        fmt::format_to(std::back_inserter(text), "{}:{}", value.size(), value);
    return text;
}

std::vector<std::string> SQLCoding<std::vector<std::string>>::decode(SQLValue stored) {
    const auto text = take<std::string>(stored);
    std::vector<std::string> values;
    for (std::string_view rest = text; !rest.empty();) {
        const auto colon = rest.find(':');
        std::size_t length = 0;
        if (colon == rest.npos || std::from_chars(rest.begin(), rest.begin() + colon, length).ec != std::errc())
            break;
        values.emplace_back(rest.substr(colon + 1, length));
        rest.remove_prefix(colon + 1 + values.back().size());
    }
    return values;
}

} // namespace Harnwick
