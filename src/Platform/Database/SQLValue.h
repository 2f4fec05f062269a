#pragma once

#include "Platform/Base/Bytes.h"
#include "Platform/Base/Date.h"
#include "Platform/Base/Enumeration.h"
#include "Platform/Base/UUID.h"

#include <string>
#include <variant>

namespace Harnwick {

/// What a column or a parameter holds; `std::monostate` is NULL.
using SQLValue = std::variant<std::monostate, std::int64_t, double, std::string, Bytes>;

/// The identity of a stored row, never given to another. A record that is not stored has the default value.
enum class RowID : std::int64_t {};

/// How a type of field is stored. A stored value of the wrong kind decodes as the type's empty value.
template <typename T>
struct SQLCoding;

template <typename T>
    requires std::integral<T> || std::same_as<T, RowID>
struct SQLCoding<T> {
    static constexpr std::string_view type = "INTEGER";
    static SQLValue encode(T value) { return static_cast<std::int64_t>(value); }
    static T decode(SQLValue stored) {
        const auto* number = std::get_if<std::int64_t>(&stored);
        return static_cast<T>(number ? *number : 0);
    }
};

template <>
struct SQLCoding<double> {
    static constexpr std::string_view type = "REAL";
    static SQLValue encode(double value);
    static double decode(SQLValue stored);
};

template <>
struct SQLCoding<Date> {
    static constexpr std::string_view type = "REAL";
    static SQLValue encode(Date value);
    static Date decode(SQLValue stored);
};

template <>
struct SQLCoding<std::string> {
    static constexpr std::string_view type = "TEXT";
    static SQLValue encode(std::string value);
    static std::string decode(SQLValue stored);
};

template <>
struct SQLCoding<UUID> {
    static constexpr std::string_view type = "TEXT";
    static SQLValue encode(const UUID& value);
    static UUID decode(SQLValue stored);
};

template <>
struct SQLCoding<Bytes> {
    static constexpr std::string_view type = "BLOB";
    static SQLValue encode(Bytes value);
    static Bytes decode(SQLValue stored);
};

template <>
struct SQLCoding<std::vector<float>> {
    static constexpr std::string_view type = "BLOB";
    static SQLValue encode(const std::vector<float>& values);
    static std::vector<float> decode(SQLValue stored);
};

/// Each text is written as its length in bytes, a colon and the bytes.
template <>
struct SQLCoding<std::vector<std::string>> {
    static constexpr std::string_view type = "TEXT";
    static SQLValue encode(const std::vector<std::string>& values);
    static std::vector<std::string> decode(SQLValue stored);
};

/// An unknown raw value decodes as the first case.
template <Enumerated T>
struct SQLCoding<T> {
    static constexpr std::string_view type = "TEXT";
    static SQLValue encode(T value) { return std::string(rawValue(value)); }
    static T decode(SQLValue stored) {
        return fromRawValue<T>(SQLCoding<std::string>::decode(std::move(stored))).value_or(T{});
    }
};

template <typename T>
struct SQLCoding<std::optional<T>> {
    static constexpr std::string_view type = SQLCoding<T>::type;
    static SQLValue encode(const std::optional<T>& value) { return value ? SQLCoding<T>::encode(*value) : SQLValue(); }
    static std::optional<T> decode(SQLValue stored) {
        if (std::holds_alternative<std::monostate>(stored))
            return std::nullopt;
        return SQLCoding<T>::decode(std::move(stored));
    }
};

template <typename T>
SQLValue toSQL(const T& value) {
    return SQLCoding<T>::encode(value);
}

template <typename T>
T fromSQL(SQLValue stored) {
    return SQLCoding<T>::decode(std::move(stored));
}

} // namespace Harnwick
