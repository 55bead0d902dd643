#include "HttpServer.h"

#include "AccessLog.h"
#include "HttpRequestParser.h"
#include "Limits.h"
#include "RequestDecoder.h"
#include "RequestHandler.h"

#include <algorithm>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>
#include <cstdio>
#include <ctime>

namespace ulklibrary {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

int ThreadCount(int requested) {
    return requested > 0 ? requested
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<std::unique_ptr<net::io_context>> MakeContexts(int requested) {
    std::vector<std::unique_ptr<net::io_context>> contexts;
    for (int i = 0; i < ThreadCount(requested); ++i)
        contexts.push_back(std::make_unique<net::io_context>(1)); // one thread each
    return contexts;
}

std::string_view ReasonWords(unsigned status) {
    return http::obsolete_reason(static_cast<http::status>(status));
}

// The access log names what was asked, never a query string, user name or
// password: command, book, page, status and time taken.
std::string AccessLine(const Request* request, std::string_view method, unsigned status,
                       std::chrono::steady_clock::duration taken) {
    const std::time_t now = std::time(nullptr);
    thread_local std::time_t stampTime = -1;
    thread_local char stamp[32];
    if (now != stampTime) {
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        stampTime = now;
    }
    std::string line = stamp;
    line += ' ';
    line += request ? std::string(CommandName(request->command)) : std::string(method) + " -";
    for (const char* name : {"Book", "Page"}) {
        const std::string* value = request ? request->Argument(name) : nullptr;
        const std::optional<int> number = value ? ParseInteger(*value) : std::nullopt;
        line += ' ';
        line += name;
        line += '=';
        line += number ? std::to_string(*number) : "-";
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(taken).count();
    char tail[64];
    std::snprintf(tail, sizeof tail, " status=%u %.3fms", status, micros / 1000.0);
    return line + tail;
}

// What one connection may hold unread: a whole header block and body, with
// room for chunk framing; endless chunked trailers stop here.
constexpr std::size_t kMaxBufferedBytes = limits::kMaxHeaderBytes + 64 * 1024;
// What an idle connection's buffer may keep; a first read needs 512 bytes.
constexpr std::size_t kIdleBufferBytes = 4 * 1024;
// What a refused request may still send before its connection is closed.
constexpr std::size_t kMaxDrainedBytes = 1024 * 1024;
constexpr std::chrono::seconds kDrainTime{5};

} // namespace

class HttpServer::Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
        beast::error_code error;
        const tcp::endpoint peer = stream_.socket().remote_endpoint(error);
        address_ = error ? "unknown" : peer.address().to_string();
    }

    ~Session() {
        server_.bufferedBytes_ -= countedBytes_;
        server_.Unregister(this);
    }

    void Start() {
        server_.Register(this, shared_from_this());
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
    }

    // From another thread: close now if idle, else after the reply in flight.
    void Shutdown() {
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->busy_)
                self->stream_.cancel();
        });
    }

private:
    void Read() {
        if (server_.stopping_)
            return Close();
        busy_ = false;
        GiveBackLargeBuffer();
        parser_.emplace();
        stream_.expires_after(server_.options_.idleTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code error, std::size_t) {
        busy_ = true;
        CountBuffer();
        started_ = std::chrono::steady_clock::now();
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == net::error::operation_aborted || error == net::error::connection_reset ||
            error == net::error::eof)
            return Close();
        if (error) {
            const unsigned status = RefusalStatus(parser_->OutcomeOf(error));
            refused_ = true;
            return Respond(nullptr, "-", ErrorReply(status ? status : 400), false);
        }
        const HttpRequestParts parts = parser_->TakeParts();
        keepAlive_ = parts.keepAlive;
        if (parts.repeatedXText)
            return Respond(nullptr, parts.method, ErrorReply(400), keepAlive_);
        const std::string_view xText = parts.xText ? std::string_view(*parts.xText) : "";
        auto decoded = std::make_shared<DecodeResult>(
            DecodeRequest(parts.method, parts.target, parts.xText ? &xText : nullptr));
        switch (decoded->status) {
        case DecodeStatus::Ok:
            break;
        case DecodeStatus::NotFound:
            return Respond(nullptr, parts.method, ErrorReply(404), keepAlive_);
        case DecodeStatus::MethodNotAllowed: {
            Reply refused = ErrorReply(405);
            refused.allow = IsPostCommand(decoded->request.command) ? "POST" : "GET";
            return Respond(nullptr, parts.method, std::move(refused), keepAlive_);
        }
        case DecodeStatus::BadRequest:
            return Respond(nullptr, parts.method, ErrorReply(400), keepAlive_);
        }
        const Work work = server_.handler_.WorkOf(decoded->request);
        if (work == Work::Quick) {
            Reply reply = SafeHandle(decoded->request);
            return Respond(&decoded->request, parts.method, std::move(reply), keepAlive_, decoded);
        }
        const bool passwordCheck = work == Work::PasswordCheck;
        if (passwordCheck && !server_.TakePasswordQueueSlot())
            return Respond(&decoded->request, parts.method, ErrorReply(503), keepAlive_);
        // Off the network threads; the work guard keeps the io_context
        // running until the reply is back on this session's thread.
        net::post(passwordCheck ? server_.passwordWorkers_ : server_.workers_,
                  [self = shared_from_this(), decoded, method = parts.method, passwordCheck,
                   guard = net::make_work_guard(stream_.get_executor())] {
                      if (passwordCheck)
                          --self->server_.queuedPasswordChecks_; // running, no longer waiting
                      Reply reply = self->SafeHandle(decoded->request);
                      net::post(self->stream_.get_executor(),
                                [self, decoded, method, reply = std::move(reply)]() mutable {
                                    self->Respond(&decoded->request, method, std::move(reply),
                                                  self->keepAlive_, decoded);
                                });
                  });
    }

    // A handler that throws answers 500 instead of ending a network thread.
    Reply SafeHandle(const Request& request) {
        try {
            return server_.handler_.Handle(request, address_);
        } catch (const std::exception& error) {
            server_.Log(std::string("error: ") + std::string(CommandName(request.command)) + ": " +
                        error.what());
        } catch (...) {
            server_.Log(std::string("error: ") + std::string(CommandName(request.command)) +
                        ": unknown exception");
        }
        return ErrorReply(500);
    }

    static Reply ErrorReply(unsigned status) {
        Reply reply;
        reply.status = status;
        reply.body = std::string(ReasonWords(status)) + "\r\n";
        return reply;
    }

    void Respond(const Request* request, std::string_view method, Reply reply, bool keepAlive,
                 std::shared_ptr<DecodeResult> decoded = nullptr) {
        if (server_.options_.accessLog)
            server_.Log(AccessLine(request, method, reply.status,
                                   std::chrono::steady_clock::now() - started_));
        keepAlive = keepAlive && !server_.stopping_;
        // The body is a view of the reply, which the write keeps alive, so
        // neither text nor a shared bitmap is copied on the way out.
        auto kept = std::make_shared<Reply>(std::move(reply));
        const std::string_view body = kept->Body();
        using Response = http::response<http::span_body<const char>>;
        auto response = std::make_shared<Response>(static_cast<http::status>(kept->status), 11);
        response->set(http::field::server, "ulklibrary");
        if (!kept->allow.empty())
            response->set(http::field::allow, kept->allow);
        response->set(http::field::content_type,
                      kept->bitmap ? "image/bmp" : "text/plain; charset=windows-1252");
        response->body() = boost::beast::span<const char>(body.data(), body.size());
        response->keep_alive(keepAlive);
        response->prepare_payload();
        stream_.expires_after(server_.options_.idleTimeout);
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response, kept, keepAlive,
                           decoded](beast::error_code error, std::size_t) {
                              if (error)
                                  return self->Close();
                              if (!keepAlive)
                                  return self->refused_ ? self->DrainThenClose() : self->Close();
                              self->Read();
                          });
    }

    // After a refusal the rest of the request may still be arriving; closing
    // with it unread would reset the connection and could destroy the answer
    // before the client reads it. So the sending side is shut, and what comes
    // is read and dropped, up to a bound, until the client closes.
    void DrainThenClose() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        busy_ = false; // Shutdown may cut this short
        buffer_.consume(buffer_.size());
        Drain(0);
    }

    void Drain(std::size_t drained) {
        if (server_.stopping_ || drained > kMaxDrainedBytes)
            return Close();
        stream_.expires_after(kDrainTime);
        stream_.async_read_some(
            buffer_.prepare(4096),
            [self = shared_from_this(), drained](beast::error_code error, std::size_t got) {
                self->buffer_.commit(got);
                self->buffer_.consume(got);
                if (error)
                    return self->Close();
                self->Drain(drained + got);
            });
    }

    // Thousands of idle connections may each once have sent a large header;
    // none keeps that memory while it waits. Unread bytes (a pipelined
    // request) move to the new buffer.
    void GiveBackLargeBuffer() {
        if (buffer_.capacity() <= kIdleBufferBytes)
            return;
        beast::flat_buffer fresh(kMaxBufferedBytes);
        const std::size_t unread = buffer_.size();
        fresh.commit(net::buffer_copy(fresh.prepare(unread), buffer_.data()));
        buffer_ = std::move(fresh);
        CountBuffer();
    }

    // Keeps the server's total of buffered bytes up to date.
    void CountBuffer() {
        const std::size_t capacity = buffer_.capacity();
        server_.bufferedBytes_ += capacity - countedBytes_; // wraps right when it shrank
        countedBytes_ = capacity;
    }

    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    HttpServer& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_{kMaxBufferedBytes};
    std::optional<HttpRequestReader> parser_;
    std::string address_;
    bool busy_ = false;            // a request is being handled or answered (own thread only)
    bool keepAlive_ = false;       // of the request being handled (own thread only)
    bool refused_ = false;         // the request was refused before it was all read
    std::size_t countedBytes_ = 0; // this buffer's share of the server's bufferedBytes_
    std::chrono::steady_clock::time_point started_;
};

HttpServer::HttpServer(RequestHandler& handler, Options options)
    : handler_(handler), options_(std::move(options)), contexts_(MakeContexts(options_.threads)),
      acceptor_(*contexts_.front()), acceptRetry_(*contexts_.front()),
      workers_(static_cast<std::size_t>(ThreadCount(options_.threads))),
      passwordWorkers_(static_cast<std::size_t>(std::max(1, options_.passwordThreads))) {
    const tcp::endpoint endpoint(net::ip::make_address(options_.address), options_.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(net::socket_base::max_listen_connections);
    port_ = acceptor_.local_endpoint().port();
    if (options_.accessLog)
        log_ = std::make_unique<AccessLog>(stderr);
}

HttpServer::~HttpServer() {
    Stop();
}

void HttpServer::Start() {
    for (const auto& context : contexts_)
        work_.push_back(net::make_work_guard(*context));
    Accept();
    for (std::size_t i = 0; i < contexts_.size(); ++i)
        threads_.emplace_back([this, context = contexts_[i].get()] { RunNetworkThread(*context); });
}

// The connection boundary: a handler that throws has already dropped its
// session as the exception left it, so that connection closes; the thread
// logs it and goes on serving the others.
void HttpServer::RunNetworkThread(net::io_context& context) {
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception& error) {
            Log(std::string("error: connection ended: ") + error.what());
        } catch (...) {
            Log("error: connection ended by an unknown exception");
        }
    }
}

void HttpServer::RunUntilSignalled() {
    net::signal_set signals(*contexts_.front(), SIGINT, SIGTERM);
    std::mutex mutex;
    std::condition_variable signalled;
    bool stop = false;
    signals.async_wait([&](beast::error_code, int) {
        std::lock_guard lock(mutex);
        stop = true;
        signalled.notify_all();
    });
    Start();
    {
        std::unique_lock lock(mutex);
        signalled.wait(lock, [&] { return stop; });
    }
    Stop();
}

void HttpServer::Accept() {
    net::io_context& context = *contexts_[nextContext_];
    nextContext_ = (nextContext_ + 1) % contexts_.size();
    acceptor_.async_accept(context, [this](beast::error_code error, tcp::socket socket) {
        if (stopping_ || error == net::error::operation_aborted)
            return;
        if (error) {
            // Out of file descriptors, say: wait a little instead of spinning.
            Log("error: accept: " + error.message());
            acceptRetry_.expires_after(std::chrono::milliseconds(100));
            acceptRetry_.async_wait([this](beast::error_code waitError) {
                if (!waitError && !stopping_)
                    Accept();
            });
            return;
        }
        bool full = false;
        {
            std::lock_guard lock(sessionsMutex_);
            full = sessions_.size() >= options_.maxConnections;
        }
        if (full) {
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            std::make_shared<Session>(*this, std::move(socket))->Start();
        }
        Accept();
    });
}

void HttpServer::Stop() {
    std::lock_guard stopLock(stopMutex_);
    if (threads_.empty() && work_.empty())
        return;
    stopping_ = true;
    net::post(acceptor_.get_executor(), [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
    });
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard lock(sessionsMutex_);
        for (auto& [pointer, weak] : sessions_)
            if (auto session = weak.lock())
                open.push_back(std::move(session));
    }
    for (const auto& session : open)
        session->Shutdown();
    open.clear();
    {
        std::unique_lock lock(sessionsMutex_);
        sessionsGone_.wait_for(lock, options_.shutdownGrace, [this] { return sessions_.empty(); });
    }
    work_.clear();
    for (const auto& context : contexts_)
        context->stop();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    workers_.join();
    passwordWorkers_.join();
}

bool HttpServer::TakePasswordQueueSlot() {
    if (queuedPasswordChecks_.fetch_add(1) < options_.maxQueuedPasswordChecks)
        return true;
    --queuedPasswordChecks_;
    return false;
}

void HttpServer::Register(Session* session, const std::shared_ptr<Session>& shared) {
    std::lock_guard lock(sessionsMutex_);
    sessions_[session] = shared;
}

void HttpServer::Unregister(Session* session) {
    std::lock_guard lock(sessionsMutex_);
    sessions_.erase(session);
    if (sessions_.empty())
        sessionsGone_.notify_all();
}

void HttpServer::Log(const std::string& line) {
    if (log_)
        log_->Write(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace ulklibrary
