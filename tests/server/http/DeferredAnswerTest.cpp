// Requests that the handler answers later, from a thread of its own (a
// write waiting for its commit): the reply reaches the client on its
// connection, also while the server stops.
#include "server/http/HttpServer.h"
#include "server/http/RequestHandler.h"
#include "tests/server/support/TestHttpClient.h"

#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <optional>

namespace ulklibrary {
namespace {

// Defers GetNote and keeps its answer for the test to give; answers the rest
// at once.
class DeferringHandler : public RequestHandler {
public:
    Reply Handle(const Request& request, std::string_view) override {
        Reply reply;
        reply.body = std::string(CommandName(request.command));
        return reply;
    }
    Work WorkOf(const Request& request) const override {
        return request.command == Command::GetNote ? Work::Deferred : Work::Quick;
    }
    void HandleLater(const Request&, std::string_view, Answer answer) override {
        {
            std::lock_guard lock(mutex_);
            answer_ = std::move(answer);
        }
        entered_.count_down();
    }

    void WaitUntilEntered() { entered_.wait(); }

    // Gives the kept answer, on the caller's thread.
    void AnswerNow(std::string body) {
        entered_.wait();
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            answer = std::move(*answer_);
        }
        Reply reply;
        reply.body = std::move(body);
        answer(std::move(reply));
    }

private:
    std::latch entered_{1};
    std::mutex mutex_; // guards answer_
    std::optional<Answer> answer_;
};

HttpServer::Options TestOptions() {
    HttpServer::Options options;
    options.port = 0;
    options.threads = 2;
    options.accessLog = false;
    return options;
}

TEST(DeferredAnswer, ReachesTheClientFromAnotherThread) {
    DeferringHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    auto answer = std::async(std::launch::async, [&] {
        return test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetNote");
    });
    handler.AnswerNow("committed");
    const test::HttpAnswer reply = answer.get();
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, "committed");
    // The network threads went on serving meanwhile and still do.
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetPage").body, "GetPage");
}

TEST(DeferredAnswer, StopWaitsForItAndSendsIt) {
    DeferringHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    auto answer = std::async(std::launch::async, [&] {
        return test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetNote");
    });
    handler.WaitUntilEntered();
    auto stopped = std::async(std::launch::async, [&] { server.Stop(); });
    handler.AnswerNow("late");
    const test::HttpAnswer reply = answer.get();
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, "late");
    stopped.get();
}

} // namespace
} // namespace ulklibrary
