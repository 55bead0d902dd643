#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ulklibrary {

class AccessLog;
class RequestHandler;

// The HTTP side of the server: one io_context per core, each run by its own
// thread, with the accepted connections dealt out to them in turn;
// keep-alive connections with idle timeouts (an idle connection costs a
// socket, not a thread); a pool of worker threads for requests that may
// block (searches, store writes); and a small pool of its own for password
// checks, whose queue is bounded, so that no flood of logins delays them. A connection stays on one
// io_context, whose single thread serialises its handlers, so sessions need no strand and threads
// do not wake each other for every request.
class HttpServer {
public:
    struct Options {
        std::string address = "127.0.0.1";
        unsigned short port = 80; // 0 picks a free port; see Port()
        int threads = 0;          // 0 = one per core
        bool accessLog = true;    // one line per request on stderr
        // A connection waiting for a request, or reading one, this long is
        // closed; not before its last reply has reached the reader.
        std::chrono::seconds idleTimeout{60};
        // A reply must reach the reader at minSendBytes or more in each
        // sendWindow (or all of it, when less is left), else the connection
        // is reset and that is logged: 32 KiB in 30 s, about 9 kbit/s, which
        // even a weak GPRS link carries several times over, radio stalls
        // of some seconds included.
        std::chrono::milliseconds sendWindow{30000};
        std::size_t minSendBytes = 32 * 1024;
        // The kernel's send buffer of a connection (0 leaves the kernel's
        // own, which grows to megabytes): what a reader that stops reading
        // keeps in the kernel (twice this, with its bookkeeping) until the
        // rule above closes it. 128 KiB still fills 10 Mbit/s at a round
        // trip of 100 ms.
        int sendBufferBytes = 128 * 1024;
        std::chrono::seconds shutdownGrace{10}; // for requests in flight
        // Connections open at once; lowered at start to what the limit on
        // open descriptors allows. At the cap the oldest idle connections
        // are closed so that a new client is still served.
        std::size_t maxConnections = 20000;
        // From one IPv4 address or IPv6 /64, so that one client cannot hold
        // them all; generous, for readers behind one shared address.
        std::size_t maxConnectionsPerAddress = 1000;
        // Peers whose X-Forwarded-For names the client (exact addresses): the
        // login back-off then counts that client instead of the proxy. From
        // any other peer the header is ignored, so a reader cannot pick the
        // address it is counted under.
        std::vector<boost::asio::ip::address> trustedProxies;
        // As many as may hash at once (Accounts allows 2); more would wait there.
        int passwordThreads = 2;
        // Password checks waiting for a thread; beyond them, 503 at once.
        std::size_t maxQueuedPasswordChecks = 64;
    };

    // Binds and listens at once; throws boost::system::system_error on failure.
    HttpServer(RequestHandler& handler, Options options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    unsigned short Port() const { return port_; }
    const std::string& Address() const { return options_.address; }

    // Connections taken at once: maxConnections, or fewer when the limit on
    // open descriptors allows fewer (which was logged at start).
    std::size_t ConnectionCap() const { return connectionCap_; }

    // What the connections' read buffers hold, in bytes, as of each one's
    // last request: memory a client could make the server keep.
    std::size_t BufferedBytes() const { return bufferedBytes_; }

    // Starts the threads and returns.
    void Start();
    // Starts, serves until SIGINT or SIGTERM, then stops gracefully.
    void RunUntilSignalled();
    // Stops accepting, closes idle connections, lets requests in flight finish
    // (up to shutdownGrace), then ends the threads. Idempotent.
    void Stop();

private:
    class Session;
    friend class Session;

    void RunNetworkThread(boost::asio::io_context& context);
    void Accept();
    void OnAcceptError(const boost::system::error_code& error);
    void Admit(boost::asio::ip::tcp::socket socket);
    // The oldest idle sessions, at most count, marked so that they are not
    // picked twice; sessionsMutex_ held.
    std::vector<std::shared_ptr<Session>> TakeOldestIdle(std::size_t count);
    void Register(Session* session, const std::shared_ptr<Session>& shared);
    void Unregister(Session* session);
    // Counts a password check in the queue, or refuses when the queue is full.
    bool TakePasswordQueueSlot();
    void Log(const std::string& line);

    RequestHandler& handler_;
    const Options options_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> bufferedBytes_{0};
    std::mutex stopMutex_;           // serialises Stop
    std::unique_ptr<AccessLog> log_; // null when the access log is off

    // Declared before the io_contexts so that sessions still queued in one
    // when it is destroyed can unregister themselves.
    std::mutex sessionsMutex_; // guards sessions_; sessionsGone_ waits on it
    std::condition_variable sessionsGone_;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
    std::unordered_map<std::string, std::size_t> connectionsPerAddress_; // by address group
    std::size_t connectionCap_ = 0;

    // Accept errors and refusals are logged at most once in a while, with a
    // count, so that a flood of them cannot flood the log (accept handler only).
    struct LogThrottle {
        std::chrono::steady_clock::time_point next;
        std::size_t unlogged = 0;
    };
    void LogThrottled(LogThrottle& throttle, const std::string& line);
    LogThrottle acceptErrorLog_;
    LogThrottle refusalLog_;
    // A trusted proxy's request without a usable X-Forwarded-For; from any
    // network thread, hence the lock.
    std::string ForwardedClient(const std::optional<std::string>& lastForwardedFor,
                                const std::string& proxy);
    std::mutex forwardedLogMutex_;
    LogThrottle forwardedLog_;
    // A connection reset for a reader too slow; from any network thread.
    void LogSlowReader();
    std::mutex slowReaderLogMutex_;
    LogThrottle slowReaderLog_;

    using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_; // [0] also accepts
    std::vector<WorkGuard> work_;
    std::size_t nextContext_ = 0; // the io_context for the next connection (accept handler only)
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer acceptRetry_; // after a failed accept
    boost::asio::thread_pool workers_;
    boost::asio::thread_pool passwordWorkers_;
    std::atomic<std::size_t> queuedPasswordChecks_{0};
    // Deferred requests whose answer has not come back yet.
    void AnswerArrived();
    std::mutex answersMutex_; // answersDone_ waits on it
    std::condition_variable answersDone_;
    std::atomic<std::size_t> answersAwaited_{0};
    unsigned short port_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace ulklibrary
