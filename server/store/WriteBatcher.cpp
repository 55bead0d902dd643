#include "WriteBatcher.h"

#include <future>
#include <optional>

namespace ulklibrary {

namespace {

// More than this in one commit would only make its first writers wait
// longer; the rest go into the next one.
constexpr std::size_t kMaxBatch = 1024;

void Step(Database& database, std::string_view sql) {
    auto statement = database.Prepare(sql);
    statement->Step();
}

} // namespace

WriteBatcher::WriteBatcher(StoreLocation location)
    : location_(std::move(location)), thread_([this] { CommitLoop(); }) {}

WriteBatcher::~WriteBatcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

void WriteBatcher::Submit(Write write, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(write), std::move(done), nullptr});
    }
    queued_.notify_one();
}

std::uint64_t WriteBatcher::Run(Write write) {
    std::promise<std::uint64_t> stored;
    std::future<std::uint64_t> outcome = stored.get_future();
    Submit(std::move(write), [&stored](std::exception_ptr error, std::uint64_t commit) {
        if (error)
            stored.set_exception(error);
        else
            stored.set_value(commit);
    });
    return outcome.get();
}

std::size_t WriteBatcher::Queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void WriteBatcher::CommitLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, and every write is answered
        std::deque<Pending> batch;
        while (!queue_.empty() && batch.size() < kMaxBatch) {
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        const std::uint64_t number = ++commits_;
        lock.unlock();
        Commit(batch);
        for (Pending& item : batch)
            item.done(item.error, item.error ? 0 : number);
        lock.lock();
    }
}

Database& WriteBatcher::Writer() {
    if (!database_)
        database_ = Database::Open(location_, Database::OpenMode::MustExist);
    return *database_;
}

void WriteBatcher::Commit(std::deque<Pending>& batch) {
    try {
        std::optional<Transaction> begun;
        try {
            begun.emplace(Writer());
        } catch (const StoreUnavailable&) {
            // The kept connection may have broken while it was idle (the
            // database restarted): nothing of the batch was sent yet, so it
            // goes once more on a new one.
            database_.reset();
            begun.emplace(Writer());
        }
        Database& database = *database_;
        Transaction& transaction = *begun;
        for (Pending& item : batch) {
            Step(database, "SAVEPOINT one_write");
            try {
                item.write(database);
                Step(database, "RELEASE one_write");
            } catch (...) {
                item.error = std::current_exception();
                Step(database, "ROLLBACK TO one_write");
                Step(database, "RELEASE one_write");
            }
        }
        transaction.Commit();
    } catch (...) {
        // Nothing of this batch was stored (the transaction rolled back):
        // every write in it failed, with the reason.
        const std::exception_ptr failure = std::current_exception();
        for (Pending& item : batch)
            item.error = failure;
        database_.reset(); // a fresh connection for the next batch
    }
}

} // namespace ulklibrary
