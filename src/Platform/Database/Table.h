#pragma once

#include "Platform/Database/StoredTable.h"

#include <limits>

namespace Harnwick {

/// Some rows of a table, narrowed and ordered step by step:
///
///     visits.where(&Visit::host, host).newestFirst(&Visit::date).limit(20).all()
///
/// Rows that the order does not tell apart come as they were inserted, or the other way round when the order
/// descends. An effect that reads rows runs again when their table changes. Failures throw `DatabaseError`.
template <StoredRecord T>
class Rows {
public:
    explicit Rows(StoredTable& table) : table_(&table) {}

    template <typename Value>
    Rows where(Value T::* member, const std::type_identity_t<Value>& value) const {
        auto rows = *this;
        rows.selection_.comparedFields.push_back(Detail::offsetOf(member));
        rows.selection_.values.push_back(toSQL(value));
        return rows;
    }

    /// The rows that were inserted later than `row`, for reading a large table in steps.
    Rows after(RowID row) const {
        auto rows = *this;
        rows.selection_.afterRow = row;
        return rows;
    }

    /// The rows that were inserted no later than `row`.
    Rows upTo(RowID row) const {
        auto rows = *this;
        rows.selection_.upToRow = row;
        return rows;
    }

    /// The rows of a `Subset` in the table's definition.
    Rows within(std::string_view subset) const {
        auto rows = *this;
        rows.selection_.subset = subset;
        return rows;
    }

    /// A further call orders the rows that tie. Text is ordered by its bytes.
    template <typename Value>
    Rows orderedBy(Value T::* member, SortOrder order = SortOrder::ascending) const {
        auto rows = *this;
        rows.selection_.order.emplace_back(Detail::offsetOf(member), order);
        return rows;
    }

    Rows newestFirst(Date T::* member) const { return orderedBy(member, SortOrder::descending); }

    Rows limit(std::optional<std::size_t> count) const {
        auto rows = *this;
        rows.selection_.limit = count;
        return rows;
    }

    std::vector<T> all() const {
        std::vector<T> records;
        forEach([&](T record) { records.push_back(std::move(record)); });
        return records;
    }

    std::optional<T> first() const {
        std::optional<T> result;
        limit(1).forEach([&](T record) { result = std::move(record); });
        return result;
    }

    /// Reads one record at a time. `receive` must not change the table.
    void forEach(const std::function<void(T)>& receive) const {
        table_->select(selection_, [&](Database::Row row) {
            auto record = Detail::blankRecord<T>();
            record.rowID = table_->decode(row, &record);
            receive(std::move(record));
        });
    }

    std::size_t count() const { return table_->count(selection_); }
    bool isEmpty() const { return limit(1).count() == 0; }

    /// Deletes the rows with their children, and erases them from the disk. Returns how many there were.
    std::size_t removeAll() const {
        const auto count = table_->remove(selection_);
        table_->database().eraseDeletedRows();
        return count;
    }

    /// Deletes the rows with their children, leaving their erasure from the disk to the next `removeAll` or
    /// `eraseDeletedRows`: for many small deletions in a row.
    std::size_t removeAllKeepingOnDisk() const { return table_->remove(selection_); }

    /// Deletes every other row of the table. This is for routine trimming, and does not wait for the disk.
    void keepOnly() const { table_->removeAllBut(selection_); }

protected:
    Rows only(RowID row) const {
        auto rows = *this;
        rows.selection_.row = row;
        return rows;
    }

    StoredTable* table_;

private:
    StoredTable::Selection selection_;
};

/// All rows of a table, as a cheap handle. Each change is saved when its call returns, unless it is part of a
/// transaction; many changes in a row belong in one.
template <StoredRecord T>
class Table : public Rows<T> {
public:
    using Rows<T>::Rows;

    std::optional<T> find(RowID row) const { return this->only(row).first(); }

    /// The newest records whose searchable texts contain `text`, ignoring case and diacritics.
    std::vector<T> search(std::string_view text, std::optional<std::size_t> limit = std::nullopt) const {
        std::vector<T> records;
        for (const auto row : this->table_->search(text, limit.value_or(std::numeric_limits<std::size_t>::max())))
            this->only(row).forEach([&](T record) { records.push_back(std::move(record)); });
        return records;
    }

    /// Builds a step of what the first `search` needs, up to `rows` records; true once nothing is left to build.
    bool prepareSearch(std::size_t rows) const { return this->table_->prepareSearch(rows); }

    /// Returns the record with its `rowID`.
    T insert(T record) const {
        record.rowID = this->table_->insertLending(&record);
        return record;
    }

    /// Applies `change` to the row as it is stored now, so that a stale copy can never undo a newer change.
    /// Returns the result, or none when the row has been deleted.
    std::optional<T> update(const T& record, const std::function<void(T&)>& change) const {
        auto current = find(record.rowID);
        if (current) {
            change(*current);
            this->table_->update(record.rowID, &*current);
        }
        return current;
    }

    /// A row that is gone already is no error.
    void remove(const T& record) const { this->only(record.rowID).removeAll(); }

    /// Exchanges all rows for these in one step, without waiting for the disk.
    void replaceAll(const std::vector<T>& records) const {
        this->table_->database().transaction([&] {
            this->table_->remove({});
            for (const auto& record : records)
                this->table_->insert(&record);
        });
    }

    /// Erases from the disk what was deleted and is still there.
    void eraseDeletedRows() const { this->table_->database().eraseDeletedRows(); }

    /// Counts the changes to the table, for those who keep something derived from it.
    std::uint64_t revision() const { return this->table_->revision().read(); }
};

} // namespace Harnwick
