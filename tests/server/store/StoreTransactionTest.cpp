// How the store shares transactions: writes that arrive while a commit is
// under way are committed together, one failing write is undone alone, and
// the reads of one request see one state of the library.
#include "server/accounts/Accounts.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"
#include "server/store/WriteBatcher.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestLibrary.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

// A one-way gate: Wait blocks until Open, or fails the test after a
// generous bound instead of hanging it.
class Gate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; }));
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Over both stores: a library with a table of its own beside.
class WriteBatcherTest : public test::EmptyLibraryTest {
protected:
    void SetUp() override {
        EmptyLibraryTest::SetUp();
        if (IsSkipped())
            return;
        const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
        database->Execute("CREATE TABLE items(value INTEGER NOT NULL UNIQUE)");
    }

    static WriteBatcher::Write Insert(int value) {
        return [value](Database& database) {
            auto insert = database.Prepare("INSERT INTO items(value) VALUES(?)");
            insert->Bind(1, value);
            insert->Step();
        };
    }

    std::vector<int> Stored() {
        const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
        auto query = database->Prepare("SELECT value FROM items ORDER BY value");
        std::vector<int> values;
        while (query->Step())
            values.push_back(static_cast<int>(query->Integer(0)));
        return values;
    }

    // Starts a commit whose write waits at the gate, and returns once it is
    // running, so that what is run next queues behind it.
    std::future<std::uint64_t> HoldFirstCommit(WriteBatcher& batcher, Gate& release) {
        auto running = std::make_shared<Gate>();
        auto first = std::async(std::launch::async, [&batcher, &release, running] {
            return batcher.Run([&release, running](Database& database) {
                running->Open();
                release.Wait();
                Insert(0)(database);
            });
        });
        running->Wait();
        return first;
    }

    // Waits until count writes are queued behind the commit under way.
    static void WaitUntilQueued(WriteBatcher& batcher, std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (batcher.Queued() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(batcher.Queued(), count);
    }
};

TEST_P(WriteBatcherTest, WritesThatArriveDuringACommitShareTheNextOne) {
    WriteBatcher batcher(*location_);
    Gate release;
    auto first = HoldFirstCommit(batcher, release);
    constexpr int kWaiting = 6;
    std::vector<std::future<std::uint64_t>> waiting;
    for (int value = 1; value <= kWaiting; ++value)
        waiting.push_back(std::async(std::launch::async,
                                     [&batcher, value] { return batcher.Run(Insert(value)); }));
    WaitUntilQueued(batcher, kWaiting);
    release.Open();

    const std::uint64_t firstCommit = first.get();
    std::vector<std::uint64_t> commits;
    for (auto& write : waiting)
        commits.push_back(write.get());
    for (const std::uint64_t commit : commits) {
        EXPECT_NE(commit, firstCommit);
        EXPECT_EQ(commit, commits.front());
    }
    EXPECT_EQ(Stored(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_P(WriteBatcherTest, AFailingWriteIsUndoneAloneAndItsCallerTold) {
    WriteBatcher batcher(*location_);
    Gate release;
    auto first = HoldFirstCommit(batcher, release);
    auto before = std::async(std::launch::async, [&] { return batcher.Run(Insert(1)); });
    WaitUntilQueued(batcher, 1);
    // Stores 2, then fails: the 2 must go with it.
    auto failing = std::async(std::launch::async, [&] {
        return batcher.Run([](Database& database) {
            Insert(2)(database);
            throw std::runtime_error("the write fails");
        });
    });
    WaitUntilQueued(batcher, 2);
    // Breaks the table's rule against the 0 of the first commit.
    auto refused = std::async(std::launch::async, [&] { return batcher.Run(Insert(0)); });
    WaitUntilQueued(batcher, 3);
    auto after = std::async(std::launch::async, [&] { return batcher.Run(Insert(3)); });
    WaitUntilQueued(batcher, 4);
    release.Open();

    first.get();
    const std::uint64_t commit = before.get();
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_THROW(refused.get(), StoreError);
    EXPECT_EQ(after.get(), commit);
    EXPECT_EQ(Stored(), (std::vector<int>{0, 1, 3}));
}

TEST_P(WriteBatcherTest, AWriteAloneIsCommittedAtOnce) {
    WriteBatcher batcher(*location_);
    const std::uint64_t first = batcher.Run(Insert(1));
    const std::uint64_t second = batcher.Run(Insert(2));
    EXPECT_NE(first, second);
    // Another connection sees both: each was committed before Run returned.
    EXPECT_EQ(Stored(), (std::vector<int>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Both, WriteBatcherTest, test::BothStores(), test::StoreParamName);

class StoreReadTransaction : public testing::TestWithParam<test::StoreKind> {};

TEST_P(StoreReadTransaction, ReadsOfOneRequestSeeOneStateOfTheLibrary) {
    if (const std::string missing = test::StoreSkipReason(GetParam()); !missing.empty())
        GTEST_SKIP() << missing;
    test::TemporaryFolder folder;
    const StoreLocation path = test::NewStoreLocation(GetParam(), folder.Path());
    LibraryStore::Create(path);
    LibraryStore store(path);
    ASSERT_TRUE(store.AddUser("alice", HashPassword("alice secret")));
    const std::int64_t alice = store.FindUser("alice")->id;
    BookData book;
    book.title = "A book";
    book.pages = {"<P>One page.</P>"};
    const int bookId = store.AddBook(book);
    // Another process changes the library while the request reads.
    LibraryStore other(path);
    {
        const LibraryStore::ReadTransaction reads(store);
        EXPECT_EQ(store.Highlights(alice, bookId, 0), "");
        other.SetHighlights(alice, bookId, 0, "1,2,@@");
        ASSERT_TRUE(other.RemoveUser("alice"));
        EXPECT_EQ(store.Highlights(alice, bookId, 0), "");
        EXPECT_TRUE(store.FindUser("alice"));
        {
            const LibraryStore::ReadTransaction nested(store);
            EXPECT_TRUE(store.FindUser("alice"));
        }
        EXPECT_TRUE(store.FindUser("alice")); // the nested one ended nothing
    }
    EXPECT_FALSE(store.FindUser("alice"));
    EXPECT_EQ(store.Highlights(alice, bookId, 0), ""); // gone with their owner
}

INSTANTIATE_TEST_SUITE_P(Both, StoreReadTransaction, test::BothStores(), test::StoreParamName);

} // namespace
} // namespace ulklibrary
