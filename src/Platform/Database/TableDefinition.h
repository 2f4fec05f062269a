#pragma once

#include "Platform/Database/SQLValue.h"

#include <typeindex>

namespace Harnwick {

/// A record is a plain struct with a member `RowID rowID`, which its table fills in.
template <typename T>
concept StoredRecord = std::same_as<decltype(T::rowID), RowID>;

namespace Detail {

/// Rows are read into copies of this, which spares each the work of its default values.
template <StoredRecord T>
const T& blankRecord() {
    static const T record{};
    return record;
}

template <StoredRecord T, typename Value>
std::size_t offsetOf(Value T::* member) {
    const auto& record = blankRecord<T>();
    return reinterpret_cast<const std::byte*>(&(record.*member)) - reinterpret_cast<const std::byte*>(&record);
}

} // namespace Detail

/// One member of a record and the column that holds it.
struct TableColumn {
    template <StoredRecord T, typename Value>
    TableColumn(std::string_view name, Value T::* member, std::string_view parentTable = {})
        : name(name),
          type(SQLCoding<Value>::type),
          parentTable(parentTable),
          offset(Detail::offsetOf(member)),
          encode([](const void* field) { return toSQL(*static_cast<const Value*>(field)); }),
          decode([](SQLValue stored, void* field) { *static_cast<Value*>(field) = fromSQL<Value>(std::move(stored)); }),
          lend([](void* field) -> SQLValue {
              auto& value = *static_cast<Value*>(field);
              if constexpr (std::same_as<Value, std::string>)
                  return std::move(value);
              else if constexpr (std::same_as<Value, std::optional<std::string>>)
                  return value ? SQLValue(std::move(*value)) : SQLValue();
              else
                  return toSQL(value);
          }),
          giveBack([](SQLValue& stored, void* field) {
              auto& value = *static_cast<Value*>(field);
              if constexpr (std::same_as<Value, std::string>) {
                  value = std::get<std::string>(std::move(stored));
              } else if constexpr (std::same_as<Value, std::optional<std::string>>) {
                  if (value)
                      *value = std::get<std::string>(std::move(stored));
              }
          }),
          isTextList(std::same_as<Value, std::vector<std::string>>) {}

    std::string_view name;
    std::string_view type;
    /// When set, the column holds a `RowID` of that table, and the row is deleted with its parent.
    std::string_view parentTable;
    std::size_t offset;
    SQLValue (*encode)(const void* field);
    void (*decode)(SQLValue stored, void* field);
    /// `encode`, but a text is moved into the value and then moved back by `giveBack`, so that a large one is stored
    /// without a copy.
    SQLValue (*lend)(void* field);
    void (*giveBack)(SQLValue& stored, void* field);
    bool isTextList;
};

/// Speeds up finding the rows that meet an SQL condition, when those are few. See `Rows::within`.
struct Subset {
    std::string_view name;
    std::string_view condition;
};

/// The text columns that `Table::search` looks in, and the date column that orders what it finds.
struct Searchable {
    std::vector<std::string_view> columns;
    std::string_view newestFirstBy;
};

struct TableDefinition {
    std::type_index record;
    std::string_view name;
    /// All but `rowID`.
    std::vector<TableColumn> columns;
    /// Each is a column, or several with commas between them. Parent columns are indexed anyway.
    std::vector<std::string_view> indexes;
    std::vector<Subset> subsets;
    Searchable searchable;
};

} // namespace Harnwick
