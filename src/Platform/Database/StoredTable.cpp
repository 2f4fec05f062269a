#include "Platform/Database/StoredTable.h"

#include "Platform/Base/ScopeExit.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

/// Beyond this many changes the text index is built afresh rather than mended.
constexpr std::size_t staleRowLimit = 5000;

std::string eachColumn(const TableDefinition& table, fmt::format_string<const std::string_view&> form) {
    const auto texts = mapped(table.columns, [&](const TableColumn& column) { return fmt::format(form, column.name); });
    return fmt::to_string(fmt::join(texts, ", "));
}

std::string declarationOf(const TableColumn& column) {
    auto text = fmt::format("[{}] {}", column.name, column.type);
    if (!column.parentTable.empty())
        text += fmt::format(" REFERENCES {} ON DELETE CASCADE", column.parentTable);
    return text;
}

std::vector<SQLValue> parametersOf(const StoredTable::Selection& selection) {
    auto parameters = selection.values;
    if (selection.row)
        parameters.push_back(toSQL(*selection.row));
    if (selection.afterRow)
        parameters.push_back(toSQL(*selection.afterRow));
    if (selection.upToRow)
        parameters.push_back(toSQL(*selection.upToRow));
    if (selection.limit)
        parameters.push_back(toSQL(*selection.limit));
    return parameters;
}

} // namespace

StoredTable::StoredTable(Database& database, const TableDefinition& definition)
    : database_(database),
      definition_(definition),
      selectHead_(fmt::format("SELECT {}, rowID", eachColumn(definition, "[{}]"))),
      insertStatement_(fmt::format("INSERT INTO {} ({}) VALUES ({})", definition.name, eachColumn(definition, "[{}]"),
                                   eachColumn(definition, ":{}"))),
      updateStatement_(
          fmt::format("UPDATE {} SET {} WHERE rowID = ?", definition.name, eachColumn(definition, "[{}] = ?"))) {}

void StoredTable::create() {
    const auto table = definition_.name;
    database_.execute(fmt::format("CREATE TABLE {} (rowID INTEGER PRIMARY KEY AUTOINCREMENT, {})", table,
                                  fmt::join(mapped(definition_.columns, declarationOf), ", ")));

    auto indexes = definition_.indexes;
    for (const auto& column : definition_.columns) {
        if (!column.parentTable.empty())
            indexes.push_back(column.name);
    }
    for (const auto columns : indexes)
        createIndex(columns);
    for (const auto& [name, condition] : definition_.subsets)
        database_.execute(fmt::format("CREATE INDEX [{0} {1}] ON {0} (rowID) WHERE {2}", table, name, condition));
}

void StoredTable::createIndex(std::string_view columns) {
    database_.execute(fmt::format("CREATE INDEX [{0} by {1}] ON {0} ({1})", definition_.name, columns));
}

void StoredTable::select(const Selection& selection, const std::function<void(Database::Row)>& receive) const {
    revision_.read();
    database_.query(sortedStatement(selectHead_, selection), parametersOf(selection), receive);
}

RowID StoredTable::decode(Database::Row row, void* record) const {
    for (auto value = row.begin(); const auto& column : definition_.columns)
        column.decode(std::move(*value++), static_cast<std::byte*>(record) + column.offset);
    return fromSQL<RowID>(row.back());
}

std::size_t StoredTable::count(const Selection& selection) const {
    revision_.read();
    const auto sql =
        fmt::format("SELECT count(*) FROM ({}{})", statement("SELECT 1", selection), selection.limit ? " LIMIT ?" : "");
    return fromSQL<std::size_t>(database_.value(sql, parametersOf(selection)));
}

std::vector<RowID> StoredTable::search(std::string_view text, std::size_t limit) {
    revision_.read();
    // Nothing older than the part that is built can come before what that part holds, so as many matches as are
    // wanted there are the newest of all, unless a row changed since.
    if (textIndex_ && building_ && staleRows_.empty() && !database_.isInTransaction() &&
        database_.othersChanges() == othersChangesIndexed_) {
        if (auto rows = textIndex_->find(text, limit); rows.size() == limit)
            return rows;
    }
    ScopeExit forgetIndex([this] { forgetTextIndex(); });
    refreshTextIndex();
    // What was read inside a transaction may yet be rolled back.
    if (!database_.isInTransaction())
        forgetIndex.dismiss();
    return textIndex_->find(text, limit);
}

RowID StoredTable::insert(const void* record) {
    database_.execute(insertStatement_, encode(record));
    const auto row = database_.lastInsertedRow();
    changed(row);
    return row;
}

RowID StoredTable::insertLending(void* record) {
    auto* const fields = static_cast<std::byte*>(record);
    const auto& columns = definition_.columns;
    auto parameters = mapped(columns, [&](const TableColumn& column) { return column.lend(fields + column.offset); });
    {
        const ScopeExit giveBack([&] {
            for (std::size_t index = 0; index < columns.size(); ++index)
                columns[index].giveBack(parameters[index], fields + columns[index].offset);
        });
        database_.execute(insertStatement_, parameters);
    }
    const auto row = database_.lastInsertedRow();
    changed(row);
    return row;
}

void StoredTable::update(RowID row, const void* record) {
    auto parameters = encode(record);
    parameters.push_back(toSQL(row));
    database_.execute(updateStatement_, parameters);
    changed(row);
}

std::size_t StoredTable::remove(const Selection& selection) {
    const auto sql = selection.limit ? fmt::format("DELETE FROM {} WHERE rowID IN ({})", definition_.name,
                                                   sortedStatement("SELECT rowID", selection))
                                     : statement("DELETE", selection);
    const auto count = database_.execute(sql, parametersOf(selection));
    if (count > 0)
        removed(selection.row);
    return count;
}

void StoredTable::removeAllBut(const Selection& selection) {
    const auto sql = fmt::format("DELETE FROM {} WHERE rowID NOT IN ({})", definition_.name,
                                 sortedStatement("SELECT rowID", selection));
    if (database_.execute(sql, parametersOf(selection)) > 0)
        removed(std::nullopt);
}

std::string_view StoredTable::nameOf(std::size_t field) const {
    const auto column = std::ranges::find(definition_.columns, field, &TableColumn::offset);
    return column == definition_.columns.end() ? "rowID" : column->name;
}

std::string StoredTable::statement(std::string_view head, const Selection& selection) const {
    auto sql = fmt::format("{} FROM {}", head, definition_.name);
    auto require = [&, keyword = " WHERE "](std::string_view condition) mutable {
        sql.append(std::exchange(keyword, " AND ")).append(condition);
    };
    if (!selection.subset.empty()) {
        sql += fmt::format(" INDEXED BY [{} {}]", definition_.name, selection.subset);
        for (const auto& subset : definition_.subsets) {
            if (subset.name == selection.subset)
                require(fmt::format("({})", subset.condition));
        }
    }
    for (const auto field : selection.comparedFields)
        require(fmt::format("[{}] IS ?", nameOf(field)));
    if (selection.row)
        require("rowID = ?");
    if (selection.afterRow)
        require("rowID > ?");
    if (selection.upToRow)
        require("rowID <= ?");
    return sql;
}

std::string StoredTable::sortedStatement(std::string_view head, const Selection& selection) const {
    auto sql = statement(head, selection) + " ORDER BY ";
    std::string_view direction = "ASC";
    for (const auto& [field, order] : selection.order) {
        direction = order == SortOrder::ascending ? "ASC" : "DESC";
        sql += fmt::format("[{}] {}, ", nameOf(field), direction);
    }
    return sql.append("rowID ").append(direction).append(selection.limit ? " LIMIT ?" : "");
}

std::vector<SQLValue> StoredTable::encode(const void* record) const {
    return mapped(definition_.columns, [&](const TableColumn& column) {
        return column.encode(static_cast<const std::byte*>(record) + column.offset);
    });
}

void StoredTable::changed(std::optional<RowID> onlyRow) {
    if (textIndex_ && onlyRow && staleRows_.size() < staleRowLimit)
        staleRows_.insert(*onlyRow);
    else
        forgetTextIndex();
    revision_.changed();
}

void StoredTable::removed(std::optional<RowID> onlyRow) {
    changed(onlyRow);
    for (auto* child : children_)
        child->removed(std::nullopt);
}

void StoredTable::refreshTextIndex() {
    const auto staleRows = std::exchange(staleRows_, {});
    // What another process changed is known only by reading it again.
    const auto indexed = std::exchange(othersChangesIndexed_, database_.othersChanges());
    if (!textIndex_ || textIndex_->isWasteful() || indexed != othersChangesIndexed_) {
        textIndex_.emplace();
        building_.reset();
        indexRows("", {});
        return;
    }
    // The rest of a build that went a step at a time.
    if (building_) {
        std::vector<SQLValue> parameters;
        if (building_->oldest)
            parameters = {building_->oldest->first, toSQL(building_->oldest->second)};
        indexRows(olderThanBuilt(), parameters);
        building_.reset();
    }
    textIndex_->remove(staleRows);
    for (const auto row : staleRows)
        indexRows(" WHERE rowID = ?", std::array{toSQL(row)});
}

bool StoredTable::prepareSearch(std::size_t rows) {
    if (textIndex_ && !building_)
        return true;
    // What was read inside a transaction may yet be rolled back.
    if (database_.isInTransaction() || rows == 0)
        return false;
    if (!textIndex_) {
        textIndex_.emplace();
        building_ = Built{};
        staleRows_.clear();
        othersChangesIndexed_ = database_.othersChanges();
    }
    std::vector<SQLValue> parameters;
    if (building_->oldest)
        parameters = {building_->oldest->first, toSQL(building_->oldest->second)};
    parameters.push_back(toSQL(rows));
    const auto& date = definition_.searchable.newestFirstBy;
    std::size_t read = 0;
    indexRows(fmt::format("{} ORDER BY {} DESC, rowID DESC LIMIT ?", olderThanBuilt(), date), parameters,
              [&](RowID row, const SQLValue& rowDate) {
                  ++read;
                  building_->oldest = {rowDate, row};
              });
    // Rows that come later are read by the search that finds the index out of date.
    if (read < rows)
        building_.reset();
    return !building_;
}

std::string StoredTable::olderThanBuilt() const {
    if (!building_ || !building_->oldest)
        return "";
    return fmt::format(" WHERE ({}, rowID) < (?, ?)", definition_.searchable.newestFirstBy);
}

void StoredTable::forgetTextIndex() {
    textIndex_.reset();
    building_.reset();
}

void StoredTable::indexRows(std::string_view condition, std::span<const SQLValue> parameters,
                            const std::function<void(RowID, const SQLValue& date)>& added) {
    const auto& [names, dateColumn] = definition_.searchable;
    const auto sql =
        fmt::format("SELECT rowID, {}, {} FROM {}{}", dateColumn, fmt::join(names, ", "), definition_.name, condition);
    const auto columns = mapped(names, [&](std::string_view name) {
        return &*std::ranges::find(definition_.columns, name, &TableColumn::name);
    });
    std::vector<std::string> texts;
    database_.query(sql, parameters, [&](Database::Row row) {
        texts.clear();
        for (auto value = row.begin() + 2; const auto* column : columns) {
            if (column->isTextList)
                std::ranges::move(fromSQL<std::vector<std::string>>(std::move(*value++)), std::back_inserter(texts));
            else
                texts.push_back(fromSQL<std::string>(std::move(*value++)));
        }
        const auto rowID = fromSQL<RowID>(row[0]);
        if (added)
            added(rowID, row[1]);
        textIndex_->add(rowID, fromSQL<Date>(std::move(row[1])), texts);
    });
}

} // namespace Harnwick
