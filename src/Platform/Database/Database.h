#pragma once

#include "Platform/Base/Containers.h"
#include "Platform/Base/Handle.h"
#include "Platform/Database/SQLValue.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace Harnwick {

/// `what()` is a sentence for the user.
class DatabaseError : public std::runtime_error {
public:
    /// What lies behind a failure, so far as it decides what the user can do about it.
    enum class Cause {
        other,
        /// The file is not a database, or its pages do not hold together: only setting it aside can help.
        damaged,
        /// The disk had no room, or failed to read or write: the file is as the last change left it.
        noRoom,
        /// The file or its folder cannot be written to.
        readOnly,
    };

    explicit DatabaseError(const std::string& sentence, Cause cause = Cause::other)
        : std::runtime_error(sentence), cause_(cause) {}

    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

/// One SQLite connection, for one thread. Values reach a statement only as bound parameters.
///
/// A change that has returned survives the death of the process; one that has thrown left nothing behind. A commit
/// never waits for the log to be copied into the file: a thread of the database's own does that while it is open, and
/// closing finishes it.
class Database : Pinned {
public:
    using Parameters = std::span<const SQLValue>;
    /// The values of one row of a result, which may be moved from.
    using Row = std::span<SQLValue>;

    /// Opens the file, or creates it for its owner only. Without a file the database lives in memory.
    explicit Database(const std::optional<std::filesystem::path>& file = std::nullopt);
    ~Database();

    /// Opens another program's database to read it, trusting nothing in it: it is never written or locked, its
    /// schema calls none of our functions, and every statement fails once the statements together have run
    /// `maximumSteps` steps of SQLite's machine. The work is thus bounded by what is read, however busy the computer.
    static std::unique_ptr<Database> openForeign(const std::filesystem::path& file, std::uint64_t maximumSteps);

    /// Whether the statement is one that this database can run: a table or column that it lacks makes it none.
    bool prepares(std::string_view sql);
    /// Returns how many rows the statement changed.
    std::size_t execute(std::string_view sql, Parameters parameters = {});
    void query(std::string_view sql, Parameters parameters, const std::function<void(Row)>& receive);
    /// The first value of the result's last row, or NULL.
    SQLValue value(std::string_view sql, Parameters parameters = {});
    RowID lastInsertedRow() const;

    /// Keeps all that `body` changes or, when it throws, none of it. Transactions nest.
    void transaction(const std::function<void()>& body);
    bool isInTransaction() const { return depth_ > 0; }

    /// Removes the log's copies of deleted rows from the disk, as soon as no transaction is open.
    void eraseDeletedRows();

    int userVersion();
    void setUserVersion(int version);
    /// Changes whenever another connection, such as another process, has changed the file; never for this one.
    std::int64_t othersChanges();

private:
    struct Foreign {};
    Database(Foreign, const std::filesystem::path& file, std::uint64_t maximumSteps);
    static int countSteps(void* database);
    class Checkpointer;
    static int onCommit(void* database, sqlite3* connection, const char* schema, int logPages);

    static void close(sqlite3* connection);
    static void finalize(sqlite3_stmt* statement);
    using Statement = Handle<sqlite3_stmt, finalize>;

    Statement prepare(std::string_view sql);
    void check(int status) const;
    void rollBack();

    Handle<sqlite3, close> connection_;
    StringMap<Statement> idleStatements_;
    int depth_ = 0;
    /// For a foreign database: the rounds of `stepsPerRound` steps left to its statements.
    std::optional<std::uint64_t> roundsLeft_;
    bool isErasureDue_ = false;
    /// Goes first, so that this connection closes last and checkpoints what is left.
    std::unique_ptr<Checkpointer> checkpointer_;
};

} // namespace Harnwick
