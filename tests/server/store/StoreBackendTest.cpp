// The two database backends under the store: values go in and come out
// alike on both, placeholders stay out of quoted text, the pool keeps to its
// bound, a broken PostgreSQL connection is reported as unavailable and
// replaced, and no password is taken from a connection string or shown.
#include "server/accounts/Accounts.h"
#include "server/http/RequestDecoder.h"
#include "server/library/LibraryService.h"
#include "server/store/ConnectionPool.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"
#include "server/store/PostgresStatement.h"
#include "server/store/Schema.h"
#include "tests/server/support/OlderSchema.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"
#include "tests/support/PostgresServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ulklibrary {
namespace {

using test::StoreKind;

class StoreBackend : public test::EmptyLibraryTest {
protected:
    std::unique_ptr<Database> Connect() const {
        return Database::Open(*location_, Database::OpenMode::MustExist);
    }
};

struct ValueRow {
    const char* name;
    std::optional<std::string> blob; // null: bound as nothing, stored as NULL
    std::int64_t integer;
    std::string text;
};

std::string AllBytes() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes.push_back(static_cast<char>(byte));
    return bytes;
}

TEST_P(StoreBackend, ValuesComeBackAsTheyWentIn) {
    const std::vector<ValueRow> rows{
        {"empty blob", std::string(), 0, ""},
        {"null blob", std::nullopt, 1, "x"},
        {"every byte", AllBytes(), -1, "caf\xC3\xA9"},
        {"largest integer", std::string("\0", 1), std::numeric_limits<std::int64_t>::max(), "?"},
        {"smallest integer", std::string("a\0b", 3), std::numeric_limits<std::int64_t>::min(),
         "'quoted'"},
        {"large blob", std::string(3 << 20, '\xFF'), 1LL << 40, std::string(10000, 'n')},
    };
    const auto database = Connect();
    const bool sqlite = database->Dialect() == SqlDialect::Sqlite;
    database->Execute(sqlite
                          ? "CREATE TABLE kept(id INTEGER, blob BLOB, number INTEGER, words TEXT)"
                          : "CREATE TABLE kept(id BIGINT, blob BYTEA, number BIGINT, words TEXT)");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto insert =
            database->Prepare("INSERT INTO kept(id, blob, number, words) VALUES(?, ?, ?, ?)");
        insert->Bind(1, static_cast<int>(i));
        if (rows[i].blob)
            insert->BindBlob(2, *rows[i].blob);
        insert->Bind(3, rows[i].integer).BindText(4, rows[i].text);
        insert->Step();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        auto query =
            database->Prepare("SELECT blob, number, words, blob IS NULL FROM kept WHERE id = ?");
        query->Bind(1, static_cast<int>(i));
        ASSERT_TRUE(query->Step());
        EXPECT_EQ(query->IsNull(0), !rows[i].blob);
        EXPECT_EQ(query->Integer(3), rows[i].blob ? 0 : 1);
        EXPECT_EQ(query->Bytes(0), rows[i].blob.value_or(""));
        EXPECT_EQ(query->Integer(1), rows[i].integer);
        EXPECT_EQ(query->Bytes(2), rows[i].text);
        EXPECT_FALSE(query->Step());
    }
}

TEST_P(StoreBackend, AQuestionMarkInQuotedTextIsNoPlaceholder) {
    const auto database = Connect();
    auto query = database->Prepare("SELECT 'why?', ? -- or why not?\n, 'it''s ?'");
    query->BindText(1, "because");
    ASSERT_TRUE(query->Step());
    EXPECT_EQ(query->Bytes(0), "why?");
    EXPECT_EQ(query->Bytes(1), "because");
    EXPECT_EQ(query->Bytes(2), "it's ?");
}

TEST_P(StoreBackend, AFailedStatementLeavesTheConnectionUsable) {
    const auto database = Connect();
    EXPECT_THROW(database->Execute("SELECT * FROM no_such_table"), StoreError);
    {
        Transaction transaction(*database);
        EXPECT_THROW(database->Execute("INSERT INTO no_such_table VALUES(1)"), StoreError);
    } // rolled back
    auto query = database->Prepare("SELECT count(*) FROM books");
    ASSERT_TRUE(query->Step());
    EXPECT_EQ(query->Integer(0), 0);
}

TEST_P(StoreBackend, APoolLendsNoMoreThanItsBound) {
    ConnectionPool pool(*location_, {2, std::chrono::milliseconds(50)});
    std::optional<ConnectionPool::Lease> first(pool.Acquire());
    const ConnectionPool::Lease second = pool.Acquire();
    // Nobody gives one back: the wait ends, refused.
    EXPECT_THROW(pool.Acquire(), StoreUnavailable);
    EXPECT_EQ(pool.OpenConnections(), 2u);

    ConnectionPool patient(*location_, {1, std::chrono::seconds(60)});
    std::optional<ConnectionPool::Lease> held(patient.Acquire());
    Database* const lent = &**held;
    auto waiting = std::async(std::launch::async, [&] {
        const ConnectionPool::Lease lease = patient.Acquire();
        return &*lease;
    });
    held.reset();
    EXPECT_EQ(waiting.get(), lent); // the one given back, not a new one
    EXPECT_EQ(patient.OpenConnections(), 1u);
}

TEST_P(StoreBackend, TwoStoresOpeningAnOldLibraryAtOnceRunEachStepOnce) {
    {
        // Back to the schema before books had editions.
        const auto database = Connect();
        database->Execute(test::BackToSchema3(database->Dialect()));
        if (database->Dialect() == SqlDialect::Sqlite)
            database->Execute("ALTER TABLE books DROP COLUMN edition; PRAGMA user_version = 2");
        else
            database->Execute(
                "ALTER TABLE books DROP COLUMN edition; UPDATE schema_version SET version = 2");
    }
    auto open = [this] {
        LibraryStore store(*location_);
        return store.Books().size();
    };
    auto first = std::async(std::launch::async, open);
    auto second = std::async(std::launch::async, open);
    EXPECT_EQ(first.get(), 0u);
    EXPECT_EQ(second.get(), 0u);
    const auto database = Connect();
    EXPECT_EQ(SchemaVersion(*database), kSchemaVersion);
}

TEST_P(StoreBackend, MakingALibraryTwiceIsRefused) {
    EXPECT_THROW(LibraryStore::Create(*location_), StoreError);
}

INSTANTIATE_TEST_SUITE_P(Both, StoreBackend, test::BothStores(), test::StoreParamName);

struct PlaceholderRow {
    const char* name;
    const char* sql;
    const char* numbered;
    int count;
};

class Placeholders : public testing::TestWithParam<PlaceholderRow> {};

TEST_P(Placeholders, AreNumberedOutsideQuotedTextAndComments) {
    int count = -1;
    EXPECT_EQ(PostgresStatement::NumberPlaceholders(GetParam().sql, count), GetParam().numbered);
    EXPECT_EQ(count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Placeholders,
    testing::Values(PlaceholderRow{"None", "SELECT 1", "SELECT 1", 0},
                    PlaceholderRow{"InOrder", "a = ? AND b = ?", "a = $1 AND b = $2", 2},
                    PlaceholderRow{"InALiteral", "x = '?' AND y = ?", "x = '?' AND y = $1", 1},
                    PlaceholderRow{"DoubledQuote", "'it''s ?' ?", "'it''s ?' $1", 1},
                    PlaceholderRow{"InAName", "\"who?\" = ?", "\"who?\" = $1", 1},
                    PlaceholderRow{"LineComment", "-- ?\n?", "-- ?\n$1", 1},
                    PlaceholderRow{"BlockComment", "/* ? */ ? /* ?", "/* ? */ $1 /* ?", 1},
                    PlaceholderRow{"UnendedLiteral", "? '?", "$1 '?", 1}),
    [](const testing::TestParamInfo<PlaceholderRow>& info) { return info.param.name; });

// The tests below need PostgreSQL itself.
class PostgresBackend : public testing::Test {
protected:
    void SetUp() override {
        if (!PostgresServer::Shared())
            GTEST_SKIP() << PostgresServer::SkipReason();
        connection_ = PostgresServer::Shared()->CreateDatabase();
        location_.emplace(StoreLocation::Parse(connection_));
        LibraryStore::Create(*location_);
    }

    // Ends every other session of the test's database, as a database restart
    // or a network failure would, and waits until they are gone.
    void BreakOtherConnections() {
        const auto admin = Database::Open(*location_, Database::OpenMode::MustExist);
        admin->Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                       "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            auto others = admin->Prepare("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                         "current_database() AND pid <> pg_backend_pid()");
            ASSERT_TRUE(others->Step());
            if (others->Integer(0) == 0)
                return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::yield();
        }
    }

    static int AddOnePageBook(LibraryStore& store) {
        BookData book;
        book.title = "A book";
        book.pages = {"<P>Page.</P>"};
        return store.AddBook(book);
    }

    std::string connection_;
    std::optional<StoreLocation> location_;
};

TEST_F(PostgresBackend, AColumnOfAnotherTypeIsAnErrorNotAValue) {
    const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
    auto query = database->Prepare("SELECT 1.5::numeric, now(), 7::int2, true, 'x'::varchar");
    ASSERT_TRUE(query->Step());
    EXPECT_THROW(query->Integer(0), StoreError);
    EXPECT_THROW(query->Bytes(0), StoreError);
    EXPECT_THROW(query->Integer(1), StoreError);
    EXPECT_EQ(query->Integer(2), 7);
    EXPECT_EQ(query->Integer(3), 1);
    EXPECT_EQ(query->Bytes(4), "x");
    EXPECT_THROW(query->Bytes(2), StoreError);
}

TEST_F(PostgresBackend, FindsCandidatePagesByATrigramIndex) {
    // The owner of the database may make the extension, a trusted one.
    const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
    auto index = database->Prepare(
        "SELECT count(*) FROM pg_indexes WHERE indexname = 'page_search_trigrams'");
    ASSERT_TRUE(index->Step());
    EXPECT_EQ(index->Integer(0), 1);
}

TEST_F(PostgresBackend, ACommitOfATransactionThatFailedIsAnError) {
    const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
    {
        Transaction transaction(*database);
        auto insert = database->Prepare("INSERT INTO users(name, password_hash) VALUES(?, ?)");
        insert->BindBlob(1, "alice").BindText(2, "hash");
        insert->Step();
        EXPECT_THROW(database->Execute("SELECT * FROM no_such_table"), StoreError);
        // The server answers this COMMIT with ROLLBACK: not a success.
        EXPECT_THROW(transaction.Commit(), StoreError);
    }
    auto users = database->Prepare("SELECT count(*) FROM users");
    ASSERT_TRUE(users->Step());
    EXPECT_EQ(users->Integer(0), 0);
}

TEST_F(PostgresBackend, ABrokenIdleConnectionIsReplacedBeforeItIsLent) {
    LibraryStore store(*location_);
    ASSERT_TRUE(store.AddUser("alice", "hash"));
    const std::int64_t alice = store.FindUser("alice")->id;
    const int id = AddOnePageBook(store);
    store.SetHighlights(alice, id, 0, "1,2,@@"); // the writer's connection is open now

    BreakOtherConnections();
    // The idle connection the reads used is broken: the pool sees that the
    // server ended it and reads on a new one.
    EXPECT_EQ(store.Books().size(), 1u);
    // So is the writer's; it finds out before it has sent any of the write,
    // which goes again on a new connection.
    store.SetHighlights(alice, id, 0, "3,4,@@");
    EXPECT_EQ(store.Highlights(alice, id, 0), "3,4,@@");
}

TEST_F(PostgresBackend, AStoppedDatabaseIsUnavailableUntilItIsBack) {
    LibraryStore store(*location_);
    ASSERT_TRUE(store.AddUser("alice", "hash"));
    const std::int64_t alice = store.FindUser("alice")->id;
    const int id = AddOnePageBook(store);
    store.SetHighlights(alice, id, 0, "1,2,@@");

    PostgresServer::Shared()->Stop();
    EXPECT_THROW(store.Books(), StoreUnavailable);
    EXPECT_THROW(store.Books(), StoreUnavailable); // and no connection to be had
    EXPECT_THROW(store.SetHighlights(alice, id, 0, "3,4,@@"), StoreUnavailable);
    PostgresServer::Shared()->Start();

    EXPECT_EQ(store.Books().size(), 1u);
    store.SetHighlights(alice, id, 0, "5,6,@@");
    EXPECT_EQ(store.Highlights(alice, id, 0), "5,6,@@");
}

TEST_F(PostgresBackend, ANameDifferingInCaseWaitsForTheWriteLockAndIsRefused) {
    LibraryStore store(*location_);
    const auto other = Database::Open(*location_, Database::OpenMode::MustExist);
    std::future<bool> added;
    {
        // Another node holds the write lock and adds "bob" meanwhile.
        Transaction transaction(*other);
        added = std::async(std::launch::async, [&store] { return store.AddUser("Bob", "hash"); });
        const auto watcher = Database::Open(*location_, Database::OpenMode::MustExist);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            auto waiting = watcher->Prepare(
                "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
            ASSERT_TRUE(waiting->Step());
            if (waiting->Integer(0) > 0)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::yield();
        }
        auto insert = other->Prepare("INSERT INTO users(name, password_hash) VALUES(?, ?)");
        insert->BindBlob(1, "bob").BindText(2, "hash");
        insert->Step();
        transaction.Commit();
    }
    EXPECT_FALSE(added.get());
    EXPECT_EQ(store.UserNames(), std::vector<std::string>{"bob"});
}

TEST_F(PostgresBackend, RequestsAreAnswered503WhileTheDatabaseIsAway) {
    LibraryStore store(*location_);
    ASSERT_TRUE(store.AddUser("alice", HashPassword("alice secret")));
    const int id = AddOnePageBook(store);
    Accounts accounts(store);
    LibraryService service(store, accounts);
    const std::string place = "Book=" + std::to_string(id) + "&Page=0";
    auto get = [&](const std::string& target) {
        const DecodeResult decoded = DecodeRequest("GET", "/ULKLibrary.dll?" + target, nullptr);
        EXPECT_EQ(decoded.status, DecodeStatus::Ok) << decoded.error;
        return service.Handle(decoded.request, "127.0.0.1").status;
    };
    // A write answered later, once its commit is done or has failed.
    auto write = [&](const std::string& records) {
        const std::string text = test::XTextHeader(records + "\r\n");
        const std::string_view header = text;
        const DecodeResult decoded = DecodeRequest(
            "POST",
            "/ULKLibrary.dll?SetHighlightedText?UserName=alice&Password=alice+secret&" + place,
            &header);
        EXPECT_EQ(decoded.status, DecodeStatus::Ok) << decoded.error;
        std::promise<unsigned> answered;
        service.HandleLater(decoded.request, "127.0.0.1",
                            [&answered](Reply reply) { answered.set_value(reply.status); });
        return answered.get_future().get();
    };
    ASSERT_EQ(write("1,2,@@"), 200u);
    ASSERT_EQ(get("GetPage?" + place), 200u);

    PostgresServer::Shared()->Stop();
    EXPECT_EQ(get("GetPage?" + place), 503u);
    EXPECT_EQ(write("3,4,@@"), 503u);
    PostgresServer::Shared()->Start();

    EXPECT_EQ(get("GetPage?" + place), 200u);
    EXPECT_EQ(write("5,6,@@"), 200u);
    EXPECT_EQ(store.Highlights(store.FindUser("alice")->id, id, 0), "5,6,@@");
}

// A loopback port that takes connections into its backlog and never answers,
// as a database host behind a broken network would, until it is closed.
class SilentPort {
public:
    explicit SilentPort(unsigned short port = 0) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a loopback port");
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { Close(); }
    void Listen() { ::listen(socket_, 16); }
    void Close() {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }
    unsigned short Port() const { return port_; }

private:
    int socket_ = -1;
    unsigned short port_ = 0;
};

TEST(ConnectionPoolOutage, OneThreadAtATimeTriesToReachTheDatabaseAgain) {
    // Bound and not listening: a connection is refused at once.
    SilentPort port;
    const StoreLocation location = StoreLocation::Parse(
        "postgresql://127.0.0.1:" + std::to_string(port.Port()) + "/library?connect_timeout=600");
    ConnectionPool pool(location, {8, std::chrono::seconds(60)});
    EXPECT_THROW(pool.Acquire(), StoreUnavailable);

    // Now it takes connections and never answers: a first thread waits to
    // find out whether the database is back...
    port.Listen();
    auto probe = std::async(std::launch::async, [&pool] { pool.Acquire(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pool.OpenConnections() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    // ... and the others are refused meanwhile instead of waiting too.
    auto other = std::async(std::launch::async, [&pool] { pool.Acquire(); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_THROW(other.get(), StoreUnavailable);
    port.Close(); // the waiting connection is reset
    EXPECT_THROW(probe.get(), StoreUnavailable);
    EXPECT_EQ(pool.OpenConnections(), 0u);
}

struct ConnectionRow {
    const char* name;
    const char* connection;
};

class PasswordInConnection : public testing::TestWithParam<ConnectionRow> {};

TEST_P(PasswordInConnection, IsRefusedAndNeverShown) {
    const StoreLocation location = StoreLocation::Parse(GetParam().connection);
    ASSERT_TRUE(location.IsPostgres());
    EXPECT_EQ(location.Describe().find("s3cret"), std::string::npos) << location.Describe();
    try {
        Database::Open(location, Database::OpenMode::MustExist);
        FAIL() << "opened";
    } catch (const StoreError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("PGPASSFILE"), std::string::npos) << message;
        EXPECT_NE(message.find("PGPASSWORD"), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordInConnection,
    testing::Values(ConnectionRow{"InTheAddress", "postgresql://reader:s3cret@127.0.0.1:1/library"},
                    ConnectionRow{"AsAParameter", "postgres://127.0.0.1:1/library?password=s3cret"},
                    ConnectionRow{"BesideAUser",
                                  "postgresql://127.0.0.1:1/library?user=reader&password=s3cret"},
                    ConnectionRow{"OfAClientKey",
                                  "postgresql://127.0.0.1:1/library?sslpassword=s3cret"}),
    [](const testing::TestParamInfo<ConnectionRow>& info) { return info.param.name; });

TEST(StoreLocation, NamesTheDatabaseWithoutItsSecrets) {
    EXPECT_EQ(StoreLocation::Parse("postgresql://reader@db.example:5433/library?sslmode=require")
                  .Describe(),
              "postgresql://reader@db.example:5433/library");
    EXPECT_FALSE(StoreLocation::Parse("library.db").IsPostgres());
    EXPECT_EQ(StoreLocation::Parse("library.db").Describe(), "library.db");
    EXPECT_EQ(StoreLocation::Parse("postgres://%zz").Describe().find("%zz"), std::string::npos);
}

} // namespace
} // namespace ulklibrary
