#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace ulklibrary {

// Any failure of the store: SQLite errors, a library file that is missing
// or of a newer schema. The message is plain words for the user.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement; values are always bound, never pasted into SQL.
class Statement {
public:
    Statement(sqlite3* connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as SQLite does.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    // Texts are stored as blobs: book text is Windows-1252, not UTF-8.
    Statement& BindBlob(int index, std::string_view value);
    Statement& BindText(int index, std::string_view value);

    // True while a row is available; false once the statement is done.
    bool Step();
    void Reset();

    std::int64_t Integer(int column) const;
    std::string Bytes(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// One SQLite connection with a cache of its prepared statements. A
// connection is used by one thread at a time (see ConnectionPool).
class Database {
public:
    enum class OpenMode { MustExist, MustNotExist };

    Database(const std::filesystem::path& path, OpenMode mode);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Execute(std::string_view sql);
    // The cached statement for sql, with fresh bindings; it is reset again
    // when the handle goes, so no finished read keeps an old snapshot open.
    class Scoped {
    public:
        explicit Scoped(Statement& statement) : statement_(statement) {}
        ~Scoped() { statement_.Reset(); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;
        Statement* operator->() const { return &statement_; }
        Statement& operator*() const { return statement_; }

    private:
        Statement& statement_;
    };
    Scoped Prepare(std::string_view sql);
    std::int64_t LastInsertId() const;
    int Changes() const;

private:
    sqlite3* connection_ = nullptr;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back unless Commit was called. Writers
// take the write lock at the start, so a busy database waits (busy timeout)
// instead of failing halfway through.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    Database& database_;
    bool done_ = false;
};

} // namespace ulklibrary
