#include "PostgresDatabase.h"

#include "PostgresStatement.h"
#include "StoreLocation.h"

#include <libpq-fe.h>
#include <poll.h>

namespace ulklibrary {

namespace {

// A connection string's password would show in the process list and the
// shell's history; libpq takes one from its password file or environment.
void RefusePassword(const StoreLocation& location) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(location.Connection().c_str(), &error);
    if (!options) {
        // libpq's reason may quote the string, password and all.
        PQfreemem(error);
        throw StoreError("cannot read the connection string of " + location.Describe() +
                         " (see libpq's connection strings)");
    }
    bool password = false;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        const std::string_view keyword = option->keyword;
        if ((keyword == "password" || keyword == "sslpassword") && option->val && *option->val)
            password = true;
    }
    PQconninfoFree(options);
    if (password)
        throw StoreError("a connection string may not hold a password: put it in a password file "
                         "(~/.pgpass, or the file PGPASSFILE names) or in PGPASSWORD");
}

// libpq's messages end in a newline and may run over several lines.
std::string FirstLine(const char* message) {
    std::string line = message ? message : "";
    const std::size_t end = line.find('\n');
    if (end != std::string::npos)
        line.resize(end);
    return line.empty() ? "unknown error" : line;
}

bool IsUnavailable(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (!state)
        return true; // no answer from the server at all
    const std::string_view code = state;
    // Connection exceptions; the server shutting down or starting up; too
    // many connections.
    return code.substr(0, 2) == "08" || code == "57P01" || code == "57P02" || code == "57P03" ||
           code == "53300";
}

} // namespace

PostgresDatabase::PostgresDatabase(const StoreLocation& location, OpenMode mode)
    : description_(location.Describe()) {
    RefusePassword(location);
    // Defaults first: what the connection string says comes later and wins.
    // A database that went away must cost a request seconds, not minutes:
    // a short wait to connect, and keepalives and a send timeout that find
    // a connection whose peer is gone without a word.
    const char* keywords[] = {"connect_timeout",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "application_name",
                              "dbname",
                              nullptr};
    const char* values[] = {
        "3", "10", "5", "3", "15000", "ulklibrary", location.Connection().c_str(), nullptr};
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (!connection_)
        throw StoreUnavailable("cannot connect to " + description_ + ": out of memory");
    if (PQstatus(connection_) != CONNECTION_OK) {
        const std::string reason = FirstLine(PQerrorMessage(connection_));
        PQfinish(connection_);
        connection_ = nullptr;
        throw StoreUnavailable("cannot connect to " + description_ + ": " + reason);
    }
    // Notices (an index that exists already, say) are not for the user.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    try {
        // A commit returns once it is durable, whatever the server's default.
        // A session left inside a transaction (a node stopped dead while it
        // held the write lock) is ended by the server, and the lock with it.
        // Texts cross as UTF-8 (the search text; names and book text are
        // bytes), whatever the client's environment says.
        Execute("SET synchronous_commit = on; SET idle_in_transaction_session_timeout = '60s'; "
                "SET client_encoding = 'UTF8'");
        if (mode == OpenMode::MustExist) {
            auto library = Prepare("SELECT to_regclass('schema_version') IS NOT NULL");
            if (!library->Step() || library->Integer(0) == 0)
                throw StoreError("no library in " + description_ + " (ulklibrary init makes one)");
        }
    } catch (...) {
        ForgetStatements();
        PQfinish(connection_);
        throw;
    }
}

PostgresDatabase::~PostgresDatabase() {
    ForgetStatements();
    PQfinish(connection_);
}

void PostgresDatabase::Check(PGresult* result, std::string_view what) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    const bool unavailable = IsUnavailable(result) || PQstatus(connection_) != CONNECTION_OK;
    std::string reason =
        result ? FirstLine(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) : "";
    if (!result || reason == "unknown error")
        reason = FirstLine(PQerrorMessage(connection_));
    PQclear(result);
    const std::string message = std::string(what) + ": " + reason;
    if (unavailable) {
        // The server may say it ends the session before the socket closes:
        // the connection is done with either way.
        broken_ = true;
        throw StoreUnavailable(message + " (" + description_ + ")");
    }
    throw StoreError(message);
}

void PostgresDatabase::NoteChanges(const PGresult* result) {
    const char* rows = PQcmdTuples(const_cast<PGresult*>(result));
    changes_ = rows && *rows ? std::atoi(rows) : 0;
}

std::string PostgresDatabase::Simple(std::string_view sql) {
    PGresult* result = PQexec(connection_, std::string(sql).c_str());
    Check(result, "database error");
    NoteChanges(result);
    const std::string tag = PQcmdStatus(result);
    PQclear(result);
    return tag;
}

void PostgresDatabase::Execute(std::string_view sql) {
    Simple(sql);
}

std::unique_ptr<Statement> PostgresDatabase::NewStatement(std::string_view sql) {
    return std::make_unique<PostgresStatement>(*this, sql);
}

void PostgresDatabase::BeginWrite() {
    // One round trip. The lock is the database's, so it holds between the
    // nodes as well as between this node's connections, and it goes with
    // the transaction, however that ends.
    Simple("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kWriteLock) + ")");
}

void PostgresDatabase::BeginRead() {
    Simple("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

void PostgresDatabase::Commit() {
    // The server answers COMMIT in a transaction that failed with ROLLBACK:
    // that must not pass for a stored write.
    if (Simple("COMMIT") != "COMMIT")
        throw StoreError("database error: the transaction failed and was rolled back");
}

void PostgresDatabase::Rollback() {
    Simple("ROLLBACK");
}

bool PostgresDatabase::Usable() const {
    // A connection still inside a transaction was left there by a failure;
    // it is not lent out again.
    if (broken_ || PQstatus(connection_) != CONNECTION_OK ||
        PQtransactionStatus(connection_) != PQTRANS_IDLE)
        return false;
    // Between statements the server sends nothing unasked. Anything to read
    // on an idle session, its end included, means the server has ended it
    // (as a restart of the database does to every session): it is not lent
    // out to fail its borrower's first statement.
    pollfd socket{PQsocket(connection_), POLLIN, 0};
    return ::poll(&socket, 1, 0) == 0;
}

} // namespace ulklibrary
