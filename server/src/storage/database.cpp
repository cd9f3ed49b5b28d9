/*
 * Wraps one SQLite connection. Database opens it with WAL, full sync and foreign keys on,
 * registers the tallora_fold SQL function, and caches each prepared statement by its SQL text
 * until the connection closes. Statement is a non-owning handle over a cached sqlite3_stmt: it
 * binds by 1-based index, steps rows and reads columns, and on destruction resets and clears its
 * bindings so the next prepare of the same text starts clean. read and write hold the recursive
 * mutex around a Txn, which commits when fn returns and rolls back in its destructor when fn
 * throws.
 */
#include "storage/database.h"

#include "core/text.h"

#include <sqlite3.h>

namespace tallora::storage {

namespace {

void foldFunction(sqlite3_context *ctx, int, sqlite3_value **args)
{
    // A SQL NULL argument stays NULL. The byte length is passed so that text containing NUL bytes
    // is folded whole.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string folded = foldCase({text, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))});
    // SQLITE_TRANSIENT makes SQLite copy the result, because folded is destroyed on return.
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "unknown error"));
}

} // namespace

Statement::Statement(sqlite3_stmt *stmt)
    : m_stmt(stmt)
{}

// The statement is reset rather than finalized because it stays in the cache. Resetting also ends
// a SELECT that was only stepped partway.
Statement::~Statement()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

Statement &Statement::bind(int index, std::nullptr_t)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT copies the text, so the view may point at a temporary string.
    sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bind(int index, const std::optional<std::string> &value)
{
    if (value)
        return bind(index, std::string_view(*value));
    return bind(index, nullptr);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result, such as a constraint failure or SQLITE_BUSY after the timeout, becomes a
    // DatabaseError.
    fail(sqlite3_db_handle(m_stmt), "step");
}

void Statement::run()
{
    // Any rows the statement produces are discarded.
    while (step()) {
    }
}

int Statement::changes() const
{
    // This counts rows changed by the connection's most recent INSERT, UPDATE or DELETE, not by
    // this statement in particular.
    return sqlite3_changes(sqlite3_db_handle(m_stmt));
}

bool Statement::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

std::int64_t Statement::i64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double Statement::f64(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

std::string Statement::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // A NULL column reads as an empty string; use optText to tell the two apart.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
             : std::string();
}

std::optional<std::string> Statement::optText(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return text(col);
}

Database::Database(const std::string &path)
{
    // NOMUTEX turns off SQLite's own locking on this connection, so all use must go through
    // m_mutex.
    if (sqlite3_open_v2(path.c_str(),
                        &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // A failed open can still return a handle, which has to be closed.
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("cannot open database " + path + ": " + msg);
    }
    // Waits up to 5000 ms for locks held by other connections before reporting SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    // WAL for concurrent backup readers; FULL sync so an acknowledged write survives
    // a crash of the process or of the machine.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
    sqlite3_create_function_v2(m_db, "tallora_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               foldFunction, nullptr, nullptr, nullptr);
}

Database::~Database()
{
    // Cached statements must be finalized first; otherwise sqlite3_close refuses to close the
    // connection.
    for (auto &[sql, stmt] : m_cache)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

Statement Database::prepare(const std::string &sql)
{
    // The cache key is the exact SQL text, so the same query with different spacing is prepared
    // and cached again.
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK)
            fail(m_db, "prepare");
        // The returned Statement shares the cached handle, so two live Statements for the same SQL
        // text would step and bind the same statement.
        it = m_cache.emplace(sql, stmt).first;
    }
    return Statement(it->second);
}

void Database::exec(const std::string &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError("exec: " + msg);
    }
}

std::int64_t Database::lastInsertRowId()
{
    return sqlite3_last_insert_rowid(m_db);
}

void Database::backupTo(const std::string &dest)
{
    // Holding the mutex blocks all read and write calls for the whole copy.
    std::lock_guard lock(m_mutex);
    sqlite3 *out = nullptr;
    if (sqlite3_open(dest.c_str(), &out) != SQLITE_OK) {
        sqlite3_close(out);
        throw DatabaseError("cannot open backup destination " + dest);
    }
    sqlite3_backup *b = sqlite3_backup_init(out, "main", m_db, "main");
    if (!b) {
        std::string msg = sqlite3_errmsg(out);
        sqlite3_close(out);
        throw DatabaseError("backup: " + msg);
    }
    int rc;
    do {
        // Copies 256 pages per step. On BUSY or LOCKED it sleeps 50 ms and retries; the loop ends
        // on DONE or any other error.
        rc = sqlite3_backup_step(b, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    // Success needs both a completed backup and no error on the destination connection.
    const bool ok = rc == SQLITE_DONE && sqlite3_errcode(out) == SQLITE_OK;
    std::string msg = sqlite3_errmsg(out);
    sqlite3_close(out);
    if (!ok)
        throw DatabaseError("backup: " + msg);
}

Database::Txn::Txn(Database &db, bool write)
    : m_db(db)
{
    // IMMEDIATE takes the write lock at the start; plain BEGIN defers locking. Calling read or
    // write inside another on the same thread gets past the recursive mutex, but this BEGIN then
    // throws, because SQLite does not allow nested transactions.
    m_db.exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Database::Txn::~Txn()
{
    // The ROLLBACK result is ignored, since this destructor may run while an exception is already
    // unwinding.
    if (!m_done)
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Txn::commit()
{
    // If COMMIT throws, m_done stays false and the destructor rolls back.
    m_db.exec("COMMIT");
    m_done = true;
}

} // namespace tallora::storage
