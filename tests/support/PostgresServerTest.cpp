/*
 * Exercises the shared PostgreSQL server as a client would, through libpq connections. Both tests
 * skip when there is no server, then create databases of their own, so a table made in one test
 * cannot change a count in the other. The parameterized test stops the server the whole program
 * shares, so it has to start it again before it ends.
 */
#include "PostgresServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <string>

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// libpq returns a connection object even when connecting fails, so callers check PQstatus before
// they query; PQfinish is due in both cases.
Connection Connect(const std::string& connection) {
    return Connection(PQconnectdb(connection.c_str()), &PQfinish);
}

// The first value of the query's first row; the error when it fails.
std::string Query(PGconn* connection, const std::string& sql) {
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    // A statement that returns no rows gives an empty string, so comparing with "" checks that a
    // CREATE or INSERT succeeded.
    if (status == PGRES_COMMAND_OK)
        return {};
    // The error comes back as the value, so a failed comparison prints what the server said.
    if (status != PGRES_TUPLES_OK)
        return std::string("error: ") + PQerrorMessage(connection);
    // The returned string copies the value before PQclear frees it. An SQL NULL would read as
    // empty too.
    return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "no rows";
}

constexpr const char* kTablesOfTheLibrary =
    "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'";

// Each database is new and empty, reached over loopback TCP without a
// password, as a role that owns it but is no superuser.
TEST(PostgresServer, GivesEachCallerANewEmptyDatabase) {
    if (!PostgresServer::Shared())
        GTEST_SKIP() << PostgresServer::SkipReason();
    const std::string first = PostgresServer::Shared()->CreateDatabase();
    const std::string second = PostgresServer::Shared()->CreateDatabase();
    ASSERT_NE(first, second);
    EXPECT_EQ(first.rfind("postgresql://127.0.0.1:", 0), 0u) << first;

    Connection one = Connect(first);
    ASSERT_EQ(PQstatus(one.get()), CONNECTION_OK) << PQerrorMessage(one.get());
    // The cast to text yields "false"; a plain boolean would arrive as "f".
    EXPECT_EQ(Query(one.get(), "SELECT rolsuper::text FROM pg_roles WHERE rolname = current_user"),
              "false");
    EXPECT_EQ(Query(one.get(), "CREATE TABLE books (id BIGINT PRIMARY KEY)"), "");
    EXPECT_EQ(Query(one.get(), kTablesOfTheLibrary), "1");

    // Opened after the table was made in the first database, so a count of 0 shows that the two
    // share no tables.
    Connection two = Connect(second);
    ASSERT_EQ(PQstatus(two.get()), CONNECTION_OK) << PQerrorMessage(two.get());
    EXPECT_EQ(Query(two.get(), kTablesOfTheLibrary), "0");
}

struct StopCase {
    const char* name;
    PostgresServer::StopMode mode;
};

void PrintTo(const StopCase& row, std::ostream* out) {
    *out << row.name;
}

class PostgresServerStop : public testing::TestWithParam<StopCase> {};

// While stopped nothing answers on the port; started again on the same port,
// everything committed before is there, after a crash too.
TEST_P(PostgresServerStop, KeepsWhatWasCommitted) {
    PostgresServer* server = PostgresServer::Shared();
    if (!server)
        GTEST_SKIP() << PostgresServer::SkipReason();
    const std::string database = server->CreateDatabase();
    {
        // Outside a transaction block each statement commits by itself, so both are committed
        // before the stop. The block's end closes the connection first.
        Connection connection = Connect(database);
        ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
        ASSERT_EQ(Query(connection.get(), "CREATE TABLE notes (body TEXT)"), "");
        ASSERT_EQ(Query(connection.get(), "INSERT INTO notes VALUES ('kept')"), "");
    }
    const unsigned short port = server->Port();
    server->Stop(GetParam().mode);
    // An EXPECT, not an ASSERT: a failure here must not return before Start(), or later tests
    // would find the server down.
    EXPECT_NE(PQstatus(Connect(database).get()), CONNECTION_OK);
    server->Start();
    EXPECT_EQ(server->Port(), port);

    Connection connection = Connect(database);
    ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
    EXPECT_EQ(Query(connection.get(), "SELECT body FROM notes"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Modes, PostgresServerStop,
                         testing::Values(StopCase{"Clean", PostgresServer::StopMode::Clean},
                                         StopCase{"Crash", PostgresServer::StopMode::Crash}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
