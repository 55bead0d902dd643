#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ulklibrary {

class StoreLocation;

// Any failure of the store: a database error, a library that is missing or
// of a newer schema. The message is plain words for the user.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached now (it is down, the connection broke, or
// every connection is busy): the server answers 503 and tries again later.
class StoreUnavailable : public StoreError {
public:
    using StoreError::StoreError;
};

enum class SqlDialect { Sqlite, Postgres };

// One prepared statement; values are always bound, never pasted into SQL.
class Statement {
public:
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as "?" placeholders are counted.
    virtual Statement& Bind(int index, std::int64_t value) = 0;
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    // Texts are stored as blobs: book text is Windows-1252, not UTF-8.
    virtual Statement& BindBlob(int index, std::string_view value) = 0;
    virtual Statement& BindText(int index, std::string_view value) = 0;

    // True while a row is available; false once the statement is done.
    virtual bool Step() = 0;
    virtual void Reset() = 0;

    virtual std::int64_t Integer(int column) const = 0;
    virtual std::string Bytes(int column) const = 0;
    virtual bool IsNull(int column) const = 0;

protected:
    Statement() = default;
};

// One connection to a library with a cache of its prepared statements. A
// connection is used by one thread at a time (see ConnectionPool).
class Database {
public:
    enum class OpenMode { MustExist, MustNotExist };

    // A connection to the library at location. MustNotExist is for making a
    // new library: the file must not exist, or the database must be empty.
    static std::unique_ptr<Database> Open(const StoreLocation& location, OpenMode mode);

    virtual ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    virtual SqlDialect Dialect() const = 0;
    // Runs sql, which may hold several statements and no parameters.
    virtual void Execute(std::string_view sql) = 0;

    // The cached statement for sql, with fresh bindings; it is reset again
    // when the handle goes, so no finished read keeps an old snapshot open.
    // Placeholders are "?" in both dialects.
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

    // Rows the last statement changed.
    virtual int Changes() const = 0;

    // The write lock for the transaction begun here: one writer at a time,
    // who sees every write committed before it.
    virtual void BeginWrite() = 0;
    // One consistent state of the library for the reads that follow.
    virtual void BeginRead() = 0;
    virtual void Commit() { Run("COMMIT"); }
    virtual void Rollback() { Run("ROLLBACK"); }

    // False once the connection has failed in a way that leaves it useless;
    // a pool drops it instead of lending it again.
    virtual bool Usable() const { return true; }

protected:
    Database() = default;
    virtual std::unique_ptr<Statement> NewStatement(std::string_view sql) = 0;
    // Statements go before their connection: a backend's destructor calls it.
    void ForgetStatements() { statements_.clear(); }
    // A cached statement without parameters, run to its end.
    void Run(std::string_view sql);

private:
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements_;
};

// A write transaction, begun with the write lock; rolls back unless Commit
// was called. Writers take the lock at the start, so a busy database waits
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
