#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace tallora::storage {

class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A cached prepared statement, reset when the wrapper goes out of scope.
// Values are only ever bound, never spliced into SQL text.
class Statement
{
public:
    explicit Statement(sqlite3_stmt *stmt);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::nullptr_t);
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view value);
    Statement &bind(int index, const std::string &value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, const std::optional<std::string> &value);

    template<class... Args>
    Statement &bindAll(const Args &...args)
    {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    bool step(); // true while a row is available
    void run();  // executes to completion
    int changes() const;

    bool isNull(int col) const;
    std::int64_t i64(int col) const;
    double f64(int col) const;
    std::string text(int col) const;
    std::optional<std::string> optText(int col) const;

private:
    sqlite3_stmt *m_stmt;
};

class Database
{
public:
    explicit Database(const std::string &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs fn inside one transaction while holding the connection. Writes use
    // BEGIN IMMEDIATE so they never fail half-way on a lock upgrade.
    template<class Fn>
    auto write(Fn &&fn) -> decltype(fn())
    {
        return transaction(true, std::forward<Fn>(fn));
    }

    template<class Fn>
    auto read(Fn &&fn) -> decltype(fn())
    {
        return transaction(false, std::forward<Fn>(fn));
    }

    // Only valid inside read()/write().
    Statement prepare(const std::string &sql);
    void exec(const std::string &sql);
    std::int64_t lastInsertRowId();

    // Copies the live database into dest with SQLite's online backup API.
    void backupTo(const std::string &dest);

    sqlite3 *handle() { return m_db; }

private:
    template<class Fn>
    auto transaction(bool write, Fn &&fn) -> decltype(fn())
    {
        std::lock_guard lock(m_mutex);
        Txn txn(*this, write);
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            txn.commit();
        } else {
            auto result = fn();
            txn.commit();
            return result;
        }
    }

    class Txn
    {
    public:
        Txn(Database &db, bool write);
        ~Txn();
        void commit();

    private:
        Database &m_db;
        bool m_done = false;
    };

    sqlite3 *m_db = nullptr;
    std::recursive_mutex m_mutex;
    std::unordered_map<std::string, sqlite3_stmt *> m_cache;
};

} // namespace tallora::storage
