#pragma once

#include "Platform/Database/Database.h"
#include "Platform/Database/TableDefinition.h"
#include "Platform/Database/TextIndex.h"
#include "Platform/Observation/Observable.h"

namespace Harnwick {

enum class SortOrder { ascending, descending };

/// The SQL behind `Table` and `Rows`, compiled once for all types of record.
class StoredTable : Pinned {
public:
    /// Which rows are meant. Fields are named by their offset in the record.
    struct Selection {
        std::vector<std::size_t> comparedFields;
        std::vector<SQLValue> values;
        std::optional<RowID> row;
        std::optional<RowID> afterRow;
        std::optional<RowID> upToRow;
        std::string_view subset;
        std::vector<std::pair<std::size_t, SortOrder>> order;
        std::optional<std::size_t> limit;
    };

    StoredTable(Database& database, const TableDefinition& definition);

    Database& database() const { return database_; }
    const TableDefinition& definition() const { return definition_; }

    /// Adds the table and its indexes to the database.
    void create();
    /// Adds an index to the table as it is, for a version of the store that added none of its tables.
    void createIndex(std::string_view columns);
    /// Lets `child` know when rows of this table, and with them some of its own, are deleted.
    void addChild(StoredTable& child) { children_.push_back(&child); }

    void select(const Selection& selection, const std::function<void(Database::Row)>& receive) const;
    /// Moves a selected row into `record`.
    RowID decode(Database::Row row, void* record) const;
    std::size_t count(const Selection& selection) const;
    std::vector<RowID> search(std::string_view text, std::size_t limit);
    /// Builds up to `rows` rows more of the text index that the first search would otherwise build whole, so that a
    /// caller can build it a step at a time before searching. True once it is complete. It is built newest first, so
    /// that a search finds its newest matches in the part that is built, whenever that holds as many as it wants.
    bool prepareSearch(std::size_t rows);

    RowID insert(const void* record);
    /// The same, lending the record's texts to the statement and giving them back, also when it fails.
    RowID insertLending(void* record);
    void update(RowID row, const void* record);
    std::size_t remove(const Selection& selection);
    void removeAllBut(const Selection& selection);

    const Revision& revision() const { return revision_; }

private:
    std::string_view nameOf(std::size_t field) const;
    std::string statement(std::string_view head, const Selection& selection) const;
    std::string sortedStatement(std::string_view head, const Selection& selection) const;
    std::vector<SQLValue> encode(const void* record) const;
    void changed(std::optional<RowID> onlyRow);
    void removed(std::optional<RowID> onlyRow);
    void refreshTextIndex();
    void forgetTextIndex();
    /// Adds the rows that the query, with the text index's columns, selects.
    void indexRows(std::string_view condition, std::span<const SQLValue> parameters,
                   const std::function<void(RowID, const SQLValue& date)>& added = {});
    /// The condition that selects the rows older than the part of the text index that is built.
    std::string olderThanBuilt() const;

    Database& database_;
    const TableDefinition& definition_;
    std::string selectHead_;
    std::string insertStatement_;
    std::string updateStatement_;
    std::vector<StoredTable*> children_;
    Revision revision_;
    /// Built by the first search. `staleRows_` have changed since it was brought up to date.
    std::optional<TextIndex> textIndex_;
    /// While the text index is being built a step at a time, newest first: the date and row of the oldest row that it
    /// holds, none before the first step.
    struct Built {
        std::optional<std::pair<SQLValue, RowID>> oldest;
    };
    std::optional<Built> building_;
    /// What `Database::othersChanges` was when the text index was last brought up to date.
    std::int64_t othersChangesIndexed_ = 0;
    std::unordered_set<RowID> staleRows_;
};

} // namespace Harnwick
