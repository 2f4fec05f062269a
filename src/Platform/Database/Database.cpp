#include "Platform/Database/Database.h"

#include "Platform/Base/ScopeExit.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Harnwick {

namespace {

constexpr int busyTimeoutMilliseconds = 1000;
/// SQLite's own threshold for copying the log into the file.
constexpr int checkpointLogPages = 1000;
/// Beyond this the committing thread copies the log itself: the checkpointer can finish a copy only in a pause between
/// writes, and the log must not grow without bound while a thread writes without one.
constexpr int largestLogPages = 25'000;

std::string describeFailure(int status, const char* detail) {
    switch (status & 0xff) {
    case SQLITE_FULL: return "The local database couldn’t be saved because the disk is full.";
    case SQLITE_READONLY:
    case SQLITE_PERM: return "The local database couldn’t be written because it or its folder is read-only.";
    case SQLITE_CANTOPEN:
        return "The local database couldn’t be opened. Check that its folder exists and can be written to.";
    case SQLITE_IOERR: return "The local database couldn’t be read or written. The disk may be full or failing.";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "The local database is damaged.";
    case SQLITE_BUSY: return "The local database is in use by another program.";
    default: return fmt::format("The local database failed: {}.", detail);
    }
}

DatabaseError::Cause causeOf(int status) {
    switch (status & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return DatabaseError::Cause::damaged;
    case SQLITE_FULL:
    case SQLITE_IOERR: return DatabaseError::Cause::noRoom;
    case SQLITE_READONLY:
    case SQLITE_PERM: return DatabaseError::Cause::readOnly;
    default: return DatabaseError::Cause::other;
    }
}

/// SQLite would let everyone read a new file. Its log and index files take this file's mode.
void createForOwnerOnly(const std::filesystem::path& file) {
    if (const int descriptor = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600); descriptor >= 0)
        ::close(descriptor);
}

int bind(sqlite3_stmt* statement, int index, const SQLValue& value) {
    return std::visit(
        Overloaded{
            [&](std::monostate) { return sqlite3_bind_null(statement, index); },
            [&](std::int64_t number) { return sqlite3_bind_int64(statement, index, number); },
            [&](double number) { return sqlite3_bind_double(statement, index, number); },
            [&](const std::string& text) {
                return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            },
            [&](const Bytes& bytes) {
                // An empty vector has no data pointer, which SQLite would take for NULL.
                return bytes.empty() ? sqlite3_bind_zeroblob(statement, index, 0)
                                     : sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
            },
        },
        value);
}

SQLValue columnValue(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(statement, index)};
    case SQLITE_FLOAT: return sqlite3_column_double(statement, index);
    case SQLITE_TEXT: {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, index));
        return std::string(text, text + sqlite3_column_bytes(statement, index));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
        return Bytes(bytes, bytes + sqlite3_column_bytes(statement, index));
    }
    default: return {};
    }
}

} // namespace

Database::Database(const std::optional<std::filesystem::path>& file) {
    if (file)
        createForOwnerOnly(*file);
    sqlite3* connection = nullptr;
    const int status = sqlite3_open_v2(file ? file->c_str() : ":memory:", &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    connection_.reset(connection);
    check(status);
    // SQLite settles for reading when it may not write, and every later change would fail.
    if (sqlite3_db_readonly(connection, "main") == 1)
        check(SQLITE_READONLY);

    sqlite3_busy_timeout(connection, busyTimeoutMilliseconds);
    // A cache of 8 MB (SQLite's default is 2) holds the indexes of an import of 100,000 rows without spilling them to
    // the log in the middle of its transaction; it only grows as pages are read.
    for (const auto* setting : {"journal_mode = WAL", "synchronous = NORMAL", "foreign_keys = ON", "secure_delete = ON",
                                "temp_store = MEMORY", "cache_size = -8192"})
        execute(fmt::format("PRAGMA {}", setting));
    // The hook turns off SQLite's own checkpoint, which would copy the log inside the commit and wait for the disk.
    if (file)
        sqlite3_wal_hook(connection, &Database::onCommit, this);
}

/// Copies the log into the file with a connection of its own, when asked after a commit, and never while another
/// checkpoint of the file runs.
class Database::Checkpointer {
public:
    explicit Checkpointer(const char* file) : file_(file), thread_([this] { run(); }) {}

    /// Leaves what is left of the log to the closing of the database's own connection.
    ~Checkpointer() {
        {
            const std::scoped_lock lock(mutex_);
            isStopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    /// Returns false when this thread cannot checkpoint the file and the caller must.
    bool request() {
        {
            const std::scoped_lock lock(mutex_);
            if (hasFailed_)
                return false;
            isDue_ = true;
        }
        wake_.notify_one();
        return true;
    }

    /// Held for every checkpoint of the file.
    std::mutex& checkpointing() { return checkpointing_; }

private:
    void run() {
        sqlite3* connection = nullptr;
        // A connection sees the log only once it has read the file.
        if (sqlite3_open_v2(file_.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(connection, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(connection);
            const std::scoped_lock lock(mutex_);
            hasFailed_ = true;
            return;
        }
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return isDue_ || isStopping_; });
            if (isStopping_)
                break;
            isDue_ = false;
            lock.unlock();
            {
                // Passive: it copies what no reader still needs and never waits for a reader or a writer.
                const std::scoped_lock checkpoint(checkpointing_);
                sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(connection);
    }

    const std::string file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool isDue_ = false;
    bool isStopping_ = false;
    bool hasFailed_ = false;
    std::mutex checkpointing_;
    std::thread thread_;
};

int Database::onCommit(void* database, sqlite3* connection, const char* schema, int logPages) {
    if (logPages < checkpointLogPages)
        return SQLITE_OK;
    auto& self = *static_cast<Database*>(database);
    if (!self.checkpointer_)
        self.checkpointer_ = std::make_unique<Checkpointer>(sqlite3_db_filename(connection, schema));
    if (logPages >= largestLogPages || !self.checkpointer_->request()) {
        const std::scoped_lock checkpoint(self.checkpointer_->checkpointing());
        sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return SQLITE_OK;
}

namespace {

/// A file URI that SQLite reads as it stands: every byte but the unreserved ones and "/" is escaped.
std::string immutableFileURI(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (const unsigned char byte : file.native()) {
        if (std::isalnum(byte) || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~')
            uri += static_cast<char>(byte);
        else
            uri += fmt::format("%{:02X}", byte);
    }
    return uri + "?immutable=1";
}

} // namespace

/// How often SQLite asks whether a foreign database's statements may go on.
constexpr int stepsPerRound = 1000;

Database::Database(Foreign, const std::filesystem::path& file, std::uint64_t maximumSteps)
    : roundsLeft_(maximumSteps / stepsPerRound) {
    sqlite3* connection = nullptr;
    const int status = sqlite3_open_v2(immutableFileURI(file).c_str(), &connection,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    connection_.reset(connection);
    check(status);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_progress_handler(connection, stepsPerRound, &Database::countSteps, this);
}

std::unique_ptr<Database> Database::openForeign(const std::filesystem::path& file, std::uint64_t maximumSteps) {
    return std::unique_ptr<Database>(new Database(Foreign{}, file, maximumSteps));
}

int Database::countSteps(void* database) {
    auto& left = *static_cast<Database*>(database)->roundsLeft_;
    if (left == 0)
        return 1;
    --left;
    return 0;
}

bool Database::prepares(std::string_view sql) {
    if (const auto cached = idleStatements_.find(sql); cached != idleStatements_.end() && cached->second)
        return true;
    try {
        auto statement = prepare(sql);
        // Kept for the query that follows.
        idleStatements_.insert_or_assign(std::string(sql), std::move(statement));
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

Database::~Database() = default;

std::size_t Database::execute(std::string_view sql, Parameters parameters) {
    query(sql, parameters, [](Row) {});
    return sqlite3_changes64(connection_.get());
}

void Database::query(std::string_view sql, Parameters parameters, const std::function<void(Row)>& receive) {
    // After some failures SQLite ends the transaction itself. What followed must not be kept on its own.
    if (isInTransaction() && sqlite3_get_autocommit(connection_.get()))
        throw DatabaseError("The local database couldn’t save the change.");

    // The statement leaves the cache while it runs, since `receive` may run the same text.
    auto cached = idleStatements_.find(sql);
    if (cached == idleStatements_.end())
        cached = idleStatements_.emplace(sql, nullptr).first;
    auto& slot = cached->second;
    auto statement = slot ? std::move(slot) : prepare(sql);
    const ScopeExit putBack([&] {
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
        slot = std::move(statement);
    });

    for (int index = 0; const auto& parameter : parameters)
        check(bind(statement.get(), ++index, parameter));

    std::vector<SQLValue> row(sqlite3_column_count(statement.get()));
    int status = SQLITE_OK;
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
        for (int index = 0; auto& value : row)
            value = columnValue(statement.get(), index++);
        receive(row);
    }
    check(status);
}

SQLValue Database::value(std::string_view sql, Parameters parameters) {
    SQLValue result;
    query(sql, parameters, [&](Row row) { result = std::move(row.front()); });
    return result;
}

RowID Database::lastInsertedRow() const {
    return RowID{sqlite3_last_insert_rowid(connection_.get())};
}

void Database::transaction(const std::function<void()>& body) {
    const bool isOutermost = !isInTransaction();
    execute(isOutermost ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
    ++depth_;
    try {
        body();
        execute(isOutermost ? "COMMIT" : "RELEASE nested");
    } catch (...) {
        rollBack();
        throw;
    }
    --depth_;
    if (isErasureDue_)
        eraseDeletedRows();
}

void Database::eraseDeletedRows() {
    if (isInTransaction()) {
        isErasureDue_ = true;
        return;
    }
    std::unique_lock<std::mutex> checkpoint;
    if (checkpointer_)
        checkpoint = std::unique_lock(checkpointer_->checkpointing());
    // When the disk refuses, the next transaction tries again.
    isErasureDue_ = sqlite3_wal_checkpoint_v2(connection_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                              nullptr) != SQLITE_OK;
}

int Database::userVersion() {
    return fromSQL<int>(value("PRAGMA user_version"));
}

void Database::setUserVersion(int version) {
    execute(fmt::format("PRAGMA user_version = {}", version));
}

std::int64_t Database::othersChanges() {
    return fromSQL<std::int64_t>(value("PRAGMA data_version"));
}

void Database::close(sqlite3* connection) {
    sqlite3_close(connection);
}

void Database::finalize(sqlite3_stmt* statement) {
    sqlite3_finalize(statement);
}

Database::Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(connection_.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                             &statement, nullptr));
    return Statement(statement);
}

void Database::check(int status) const {
    if (status != SQLITE_OK && status != SQLITE_DONE)
        throw DatabaseError(describeFailure(status, sqlite3_errmsg(connection_.get())), causeOf(status));
}

void Database::rollBack() {
    // This fails only when SQLite has rolled back already.
    sqlite3_exec(connection_.get(), --depth_ == 0 ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr,
                 nullptr);
}

} // namespace Harnwick
