#include "HttpServer.h"

#include "AccessLog.h"
#include "DescriptorBudget.h"
#include "HttpRequestParser.h"
#include "RequestDecoder.h"
#include "RequestHandler.h"
#include "RequestReadBuffer.h"
#include "SendProgress.h"
#include "server/common/AddressGroup.h"
#include "server/common/DecimalInteger.h"
#include "server/common/Limits.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <array>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <linux/sockios.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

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

// A reply's status line and header fields. Written here rather than by
// Beast's serializer, which took more of a page read's time than the page's
// own read from the store; the reader's parser sees the same bytes: these
// fields, in this order (Retry-After on a 429 of the login back-off only;
// Vary on a text reply to a client that asked for UTF-8 only, so that a
// client of the code page gets the head it always got).
void WriteReplyHead(std::string& head, const Reply& reply, ClientCharset charset,
                    std::size_t bodyBytes, bool keepAlive) {
    char number[24];
    const auto append = [&](auto value) {
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        head.append(number, end);
    };
    head.assign("HTTP/1.1 ");
    append(reply.status);
    head += ' ';
    head += ReasonWords(reply.status);
    head += "\r\nServer: ulklibrary\r\n";
    if (!reply.allow.empty()) {
        head += "Allow: ";
        head += reply.allow;
        head += "\r\n";
    }
    if (reply.retryAfterSeconds > 0) {
        head += "Retry-After: ";
        append(reply.retryAfterSeconds);
        head += "\r\n";
    }
    if (reply.bitmap)
        head += "Content-Type: image/bmp\r\n";
    else if (charset == ClientCharset::Utf8)
        head += "Content-Type: text/plain; charset=utf-8\r\nVary: Accept-Charset\r\n";
    else
        head += "Content-Type: text/plain; charset=windows-1252\r\n";
    if (!keepAlive)
        head += "Connection: close\r\n";
    head += "Content-Length: ";
    append(bodyBytes);
    head += "\r\n\r\n";
}

// The one place a text reply takes its client's charset: the server's UTF-8
// as it is for a client that asked for it, else one Windows-1252 byte per
// character ("?" for one the code page lacks), so that character offsets
// agree in both forms and a text the code page holds reads as it always did.
void PutInClientCharset(Reply& reply, ClientCharset charset) {
    if (reply.bitmap || reply.windows1252 || charset == ClientCharset::Utf8)
        return;
    const std::string_view body = reply.Body();
    if (windows1252::IsAscii(body))
        return; // the same bytes in both
    reply.body = windows1252::FromUtf8Exact(body);
    reply.kept = KeptBytes{};
}

// What one connection may hold unread: a whole header block, with room for
// what came with it. Past the header, RequestReadBuffer bounds it to one
// piece of chunk framing.
constexpr std::size_t kMaxBufferedBytes = limits::kMaxHeaderBytes + 64 * 1024;
// What an idle connection's buffer may keep; a first read needs 512 bytes.
constexpr std::size_t kIdleBufferBytes = 4 * 1024;
// What a refused request may still send before its connection is closed.
constexpr std::size_t kMaxDrainedBytes = 1024 * 1024;
constexpr std::chrono::seconds kDrainTime{5};
// What a drained connection reads at a time; the only buffer it keeps.
constexpr std::size_t kDrainBufferBytes = 4 * 1024;
// A closing connection looks whether its reader has taken everything this
// soon, then at twice the wait each time.
constexpr std::chrono::milliseconds kFirstCloseLook{20};
// What one write hands the socket at most, as asio's own async_write does.
constexpr std::size_t kWriteStepBytes = 64 * 1024;

// Bytes sent on a socket that its peer has not acknowledged yet (a FIN
// counts as one); 0 when it cannot be told.
std::size_t UnacknowledgedBytes(tcp::socket& socket) {
    int count = 0;
    if (!socket.is_open() || ::ioctl(socket.native_handle(), SIOCOUTQ, &count) != 0 || count < 0)
        return 0;
    return static_cast<std::size_t>(count);
}

// A v4-mapped IPv6 address (a dual-stack socket's IPv4 peer) as IPv4, so
// that one client has one spelling.
net::ip::address Unmapped(const net::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    return address;
}

// An IPv4 or IPv6 address and nothing else (no port, brackets or zone), in
// its canonical spelling; nothing when text is not one.
std::optional<std::string> StrictAddress(std::string_view text) {
    if (text.empty() || text.size() > 45 ||
        text.find_first_not_of("0123456789abcdefABCDEF.:") != std::string_view::npos)
        return std::nullopt;
    beast::error_code error;
    const net::ip::address address = net::ip::make_address(std::string(text), error);
    if (error)
        return std::nullopt;
    return Unmapped(address).to_string();
}

// Idle connections closed at once when the cap is met: a few at a time, so
// that the next clients find room without a search per connection.
std::size_t EvictionBatch(std::size_t cap) {
    return std::max<std::size_t>(1, cap / 64);
}

// Descriptors kept back for what the server opens after start: a library
// connection per thread (its file and log), the log, the in-memory files that
// kept pages and bitmaps are sent from (one per 4 MiB kept, some 66 for the
// page cache's bound, more while replies still send from files it let go;
// past the limit bytes are kept in memory instead), a margin.
std::size_t ReservedDescriptors(std::size_t threads) {
    return 64 + 80 + 4 * threads;
}

} // namespace

class HttpServer::Session : public std::enable_shared_from_this<Session> {
    friend class HttpServer; // reads idleSince_ and addressGroup_ under its lock

public:
    static constexpr std::int64_t kNotIdle = std::numeric_limits<std::int64_t>::max();
    static std::int64_t Now() {
        return std::chrono::steady_clock::now().time_since_epoch().count();
    }

    Session(HttpServer& server, tcp::socket socket, std::string address, std::string group,
            bool fromTrustedProxy)
        : server_(server), stream_(std::move(socket)), timer_(stream_.get_executor()),
          progress_(server.options_.minSendBytes, server.options_.sendWindow),
          peerAddress_(std::move(address)), addressGroup_(std::move(group)),
          fromTrustedProxy_(fromTrustedProxy) {}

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
            if (self->busy_)
                return;
            self->forced_ = true; // no waiting for the reader to take its last reply
            self->stream_.cancel();
            if (self->closing_)
                self->CloseNow();
        });
    }

private:
    void Read() {
        if (server_.stopping_)
            return Close();
        busy_ = false;
        idleSince_ = Now();
        GiveBackLargeBuffer();
        parser_.emplace();
        // The idle timeout is the session's own timer's, which holds it off
        // while the last reply has not reached the reader.
        reading_ = true;
        readDeadline_ = std::chrono::steady_clock::now() + server_.options_.idleTimeout;
        stream_.expires_never();
        http::async_read(stream_, requestBuffer_, *parser_,
                         beast::bind_front_handler(&Session::OnRead, shared_from_this()));
        WakeAt(progress_.Watching() ? progress_.WindowEnd() : readDeadline_);
    }

    void OnRead(beast::error_code error, std::size_t) {
        reading_ = false;
        busy_ = true;
        idleSince_ = kNotIdle;
        CountBuffer();
        started_ = std::chrono::steady_clock::now();
        charset_ = ClientCharset::Windows1252; // until a request says otherwise
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == net::error::operation_aborted || error == net::error::connection_reset ||
            error == net::error::eof)
            return Close();
        if (error) {
            const unsigned status = RefusalStatus(parser_->OutcomeOf(error));
            refused_ = true;
            ReleaseRequest();
            return Respond(nullptr, "-", ErrorReply(status ? status : 400), false);
        }
        const HttpRequestParts parts = parser_->TakeParts();
        keepAlive_ = parts.keepAlive;
        charset_ = parts.acceptsUtf8 ? ClientCharset::Utf8 : ClientCharset::Windows1252;
        // Stays as it is until the reply is sent, since the next read
        // starts only then.
        address_ = fromTrustedProxy_ ? server_.ForwardedClient(parts.lastForwardedFor, peerAddress_)
                                     : peerAddress_;
        if (parts.repeatedXText)
            return Respond(nullptr, parts.method, ErrorReply(400), keepAlive_);
        const std::string_view xText = parts.xText ? std::string_view(*parts.xText) : "";
        auto decoded = std::make_shared<DecodeResult>(
            DecodeRequest(parts.method, parts.target, parts.xText ? &xText : nullptr, charset_));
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
        if (work == Work::Deferred)
            return HandleLater(decoded, parts.method);
        if (work == Work::Quick) {
            Reply reply = SafeHandle(decoded->request);
            return Respond(&decoded->request, parts.method, std::move(reply), keepAlive_);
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
                                                  self->keepAlive_);
                                });
                  });
    }

    // The answer comes from another thread; Stop waits for it, and the work
    // guard keeps this session's io_context running until it is back here.
    void HandleLater(const std::shared_ptr<DecodeResult>& decoded, std::string method) {
        ++server_.answersAwaited_;
        server_.handler_.HandleLater(
            decoded->request, address_,
            [self = shared_from_this(), decoded, method = std::move(method),
             guard = net::make_work_guard(stream_.get_executor())](Reply reply) mutable {
                HttpServer& server = self->server_;
                const auto executor = self->stream_.get_executor();
                net::post(executor, [self = std::move(self), decoded = std::move(decoded),
                                     method = std::move(method),
                                     reply = std::move(reply)]() mutable {
                    self->Respond(&decoded->request, method, std::move(reply), self->keepAlive_);
                });
                // Nothing of the session is held here any more once Stop may go on.
                guard.reset();
                server.AnswerArrived();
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

    void Respond(const Request* request, std::string_view method, Reply reply, bool keepAlive) {
        if (server_.options_.accessLog)
            server_.Log(AccessLine(request, method, reply.status,
                                   std::chrono::steady_clock::now() - started_));
        keepAlive = keepAlive && !server_.stopping_;
        // The reply stays here until it is sent; the body goes out from it as
        // it is, so neither text nor a kept bitmap is copied on the way.
        reply_ = std::move(reply);
        PutInClientCharset(reply_, charset_);
        const std::string_view body = reply_.Body();
        WriteReplyHead(head_, reply_, charset_, body.size(), keepAlive);
        // The reader has a window of its own for this reply; no other
        // deadline holds while it is sent.
        replyEnd_ = handed_ + head_.size() + body.size();
        progress_.Begin(Taken(), std::chrono::steady_clock::now());
        WakeAt(progress_.WindowEnd());
        // A body kept in a file mostly goes out whole at once from the file's
        // pages; what the socket cannot take now follows as any other body.
        const std::size_t sent = reply_.kept.file >= 0 ? SendFromFile(body.size()) : 0;
        handed_ += sent;
        const std::size_t headSent = std::min(sent, head_.size());
        const std::size_t bodySent = sent - headSent;
        if (headSent == head_.size() && bodySent == body.size())
            return Sent(keepAlive, {});
        const std::array<net::const_buffer, 2> buffers{
            net::buffer(head_.data() + headSent, head_.size() - headSent),
            net::buffer(body.data() + bodySent, body.size() - bodySent)};
        const std::uint64_t base = handed_;
        net::async_write(
            stream_, buffers,
            // Before each step: what the socket has taken so far, for the watch.
            [this, base](const beast::error_code& error, std::size_t transferred) -> std::size_t {
                handed_ = base + transferred;
                return error ? 0 : kWriteStepBytes;
            },
            [self = shared_from_this(), keepAlive, base](beast::error_code error,
                                                         std::size_t transferred) {
                self->handed_ = base + transferred;
                self->Sent(keepAlive, error);
            });
    }

    void Sent(bool keepAlive, beast::error_code error) {
        reply_ = Reply{}; // an idle connection keeps no reply
        if (error)
            return Close();
        if (!keepAlive)
            return refused_ ? DrainThenClose() : Close();
        Read();
    }

    // Sends head_, then the body from its file (sendfile), as far as the
    // socket takes them without waiting; returns the bytes sent. A failure
    // only stops it early: the write of the rest meets and reports it.
    std::size_t SendFromFile(std::size_t bodyBytes) {
        auto& socket = stream_.socket();
        if (!socket.native_non_blocking()) { // sendfile has no flag of its own for that
            beast::error_code error;
            socket.native_non_blocking(true, error);
            if (error)
                return 0;
        }
        const int descriptor = socket.native_handle();
        std::size_t sent = 0;
        while (sent < head_.size()) {
            // Held back for the body's first bytes, so the two share packets.
            const ssize_t count = ::send(descriptor, head_.data() + sent, head_.size() - sent,
                                         MSG_MORE | MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count <= 0)
                return sent;
            sent += static_cast<std::size_t>(count);
        }
        const off_t start = static_cast<off_t>(reply_.kept.fileOffset);
        const off_t end = start + static_cast<off_t>(bodyBytes);
        off_t offset = start;
        while (offset < end) {
            if (::sendfile(descriptor, reply_.kept.file, &offset,
                           static_cast<std::size_t>(end - offset)) <= 0)
                break;
        }
        return sent + static_cast<std::size_t>(offset - start);
    }

    // After a refusal the rest of the request may still be arriving; closing
    // with it unread would reset the connection and could destroy the answer
    // before the client reads it. So the sending side is shut, and what comes
    // is read and dropped, up to a bound, until the client closes.
    void DrainThenClose() {
        // The request's buffers went at the refusal; the drain keeps a small
        // one, counted before the client can see the end of the answer.
        buffer_.reserve(kDrainBufferBytes);
        CountBuffer();
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        busy_ = false;      // Shutdown may cut this short
        idleSince_ = Now(); // and so may a newcomer at the cap
        // One deadline for the whole drain, so that trickling bytes cannot
        // keep the connection open.
        stream_.expires_after(kDrainTime);
        Drain(0);
    }

    void Drain(std::size_t drained) {
        if (server_.stopping_ || drained > kMaxDrainedBytes)
            return Close();
        stream_.async_read_some(
            buffer_.prepare(kDrainBufferBytes),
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

    // A refused request is not read on: nothing sized by it stays, neither
    // its parser with its fields nor a read buffer grown for it.
    void ReleaseRequest() {
        parser_.reset();
        buffer_ = beast::flat_buffer(kMaxBufferedBytes);
        CountBuffer();
    }

    // Keeps the server's total of buffered bytes up to date.
    void CountBuffer() {
        const std::size_t capacity = buffer_.capacity();
        server_.bufferedBytes_ += capacity - countedBytes_; // wraps right when it shrank
        countedBytes_ = capacity;
    }

    // Closes once the reader has taken all that was sent: closed at once,
    // the kernel would go on sending it with nothing here to stop a reader
    // who never takes it. The watch closes it then, or resets it.
    void Close() {
        if (server_.stopping_ || forced_ || UnacknowledgedBytes(stream_.socket()) == 0)
            return CloseNow();
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        closing_ = true;
        busy_ = false;      // Shutdown closes it at once
        idleSince_ = Now(); // and so may a newcomer at the cap
        const auto now = std::chrono::steady_clock::now();
        if (!progress_.Watching())
            progress_.Begin(Taken(), now);
        closeLookAfter_ = kFirstCloseLook;
        WakeAt(std::min(progress_.WindowEnd(), now + closeLookAfter_));
    }

    // A reset drops what the kernel still holds for the reader.
    void CloseNow(bool reset = false) {
        closing_ = false;
        ++wakeGeneration_;
        wakeAt_.reset();
        timer_.cancel();
        beast::error_code ignored;
        if (reset)
            stream_.socket().set_option(net::socket_base::linger(true, 0), ignored);
        else
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    // What the reader has acknowledged of all that was handed to the socket.
    std::uint64_t Taken(std::uint64_t unacknowledged) const {
        return handed_ - std::min(handed_, unacknowledged);
    }
    std::uint64_t Taken() { return Taken(UnacknowledgedBytes(stream_.socket())); }

    // The timer wakes the session at the end of a reply's window and at the
    // idle deadline of a read. It is moved only to wake earlier; waking
    // early, it looks again and sleeps on.
    void WakeAt(std::chrono::steady_clock::time_point at) {
        if (wakeAt_ && *wakeAt_ <= at)
            return;
        wakeAt_ = at;
        timer_.expires_at(at);
        timer_.async_wait(
            [self = shared_from_this(), generation = ++wakeGeneration_](beast::error_code error) {
                if (!error && generation == self->wakeGeneration_)
                    self->Wake();
            });
    }

    void Wake() {
        wakeAt_.reset();
        const auto now = std::chrono::steady_clock::now();
        if (progress_.Watching()) {
            const std::uint64_t unacknowledged = UnacknowledgedBytes(stream_.socket());
            const std::uint64_t left = replyEnd_ - handed_ + unacknowledged;
            switch (progress_.Check(Taken(unacknowledged), left, now)) {
            case SendProgress::Verdict::TooSlow:
                server_.LogSlowReader();
                return CloseNow(true);
            case SendProgress::Verdict::KeepWatching:
                if (!closing_)
                    return WakeAt(progress_.WindowEnd());
                // Its descriptor is held only until the reader has it all,
                // mostly a moment away: looked at soon, then less often.
                closeLookAfter_ *= 2;
                return WakeAt(std::min(progress_.WindowEnd(), now + closeLookAfter_));
            case SendProgress::Verdict::AllTaken:
                if (closing_)
                    return CloseNow();
                break;
            }
        }
        if (!reading_)
            return;
        if (now < readDeadline_)
            return WakeAt(readDeadline_);
        beast::error_code ignored;
        stream_.socket().cancel(ignored); // the read ends, and so does the connection
    }

    HttpServer& server_;
    beast::tcp_stream stream_;
    net::steady_timer timer_;
    std::optional<std::chrono::steady_clock::time_point> wakeAt_; // while the timer waits
    std::uint64_t wakeGeneration_ = 0; // tells a wake that was called off from the current one
    SendProgress progress_;
    std::uint64_t handed_ = 0;   // bytes the socket has taken from this session
    std::uint64_t replyEnd_ = 0; // handed_ once the reply being sent is all handed over
    bool reading_ = false;       // a request is awaited or being read
    std::chrono::steady_clock::time_point readDeadline_;
    bool closing_ = false; // closes once the reader has taken all that was sent
    std::chrono::milliseconds closeLookAfter_{0}; // while closing, the wait before the next look
    bool forced_ = false;                         // closes without waiting for that
    beast::flat_buffer buffer_{kMaxBufferedBytes};
    std::optional<HttpRequestReader> parser_;
    RequestReadBuffer requestBuffer_{buffer_, parser_};
    Reply reply_; // the reply being sent
    // Of the request being answered; stays until its reply is sent.
    ClientCharset charset_ = ClientCharset::Windows1252;
    std::string head_; // its status line and header fields
    const std::string peerAddress_;
    std::string address_;            // the client of the request being read or answered
    const std::string addressGroup_; // what the per-address bound counts, of the peer
    const bool fromTrustedProxy_;
    // When it began to wait for a request, or kNotIdle; a new connection is
    // idle from the start. Read under the server's sessionsMutex_.
    std::atomic<std::int64_t> idleSince_{Now()};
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
    const std::size_t threads =
        contexts_.size() * 2 + static_cast<std::size_t>(options_.passwordThreads);
    const DescriptorBudget budget =
        PlanDescriptors(options_.maxConnections, ReservedDescriptors(threads));
    connectionCap_ = budget.connections;
    // Straight to stderr, before the server says it listens.
    if (const std::string warning = budget.Warning(options_.maxConnections); !warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());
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
    // Replies are sent on these threads, and sendfile, unlike send, has no
    // flag against SIGPIPE: a reader gone in the middle of a reply must end
    // that write with an error, not end a process that did not ignore it.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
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
        if (error)
            return OnAcceptError(error);
        Admit(std::move(socket));
        Accept();
    });
}

void HttpServer::OnAcceptError(const boost::system::error_code& error) {
    LogThrottled(acceptErrorLog_, "error: accept: " + error.message());
    // Out of descriptors: the oldest idle connections give theirs back.
    if (error == net::error::no_descriptors ||
        error == boost::system::errc::too_many_files_open_in_system) {
        std::vector<std::shared_ptr<Session>> idle;
        {
            std::lock_guard lock(sessionsMutex_);
            idle = TakeOldestIdle(EvictionBatch(connectionCap_));
        }
        for (const auto& session : idle)
            session->Shutdown();
    }
    // Then a short wait, instead of spinning on an error that is still there.
    acceptRetry_.expires_after(std::chrono::milliseconds(50));
    acceptRetry_.async_wait([this](beast::error_code waitError) {
        if (!waitError && !stopping_)
            Accept();
    });
}

void HttpServer::Admit(tcp::socket socket) {
    beast::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    std::string address = error ? "unknown" : Unmapped(peer.address()).to_string();
    std::string group = AddressGroup(address); // as the login back-off counts it
    const bool fromTrustedProxy =
        !error && std::find(options_.trustedProxies.begin(), options_.trustedProxies.end(),
                            Unmapped(peer.address())) != options_.trustedProxies.end();
    std::vector<std::shared_ptr<Session>> idle;
    const char* refusal = nullptr;
    {
        std::lock_guard lock(sessionsMutex_);
        const auto found = connectionsPerAddress_.find(group);
        if (found != connectionsPerAddress_.end() &&
            found->second >= options_.maxConnectionsPerAddress) {
            refusal = "too many connections from one address";
        } else if (sessions_.size() >= connectionCap_) {
            idle = TakeOldestIdle(EvictionBatch(connectionCap_));
            if (idle.empty())
                refusal = "every connection busy";
        }
    }
    for (const auto& session : idle)
        session->Shutdown();
    if (refusal) {
        LogThrottled(refusalLog_, std::string("refused a connection: ") + refusal);
        socket.close(error);
        return;
    }
    // A reply's last short segment goes out at once instead of waiting for
    // the client to acknowledge the one before, which a client may delay by
    // tens of milliseconds.
    socket.set_option(tcp::no_delay(true), error);
    if (options_.sendBufferBytes > 0)
        socket.set_option(net::socket_base::send_buffer_size(options_.sendBufferBytes), error);
    std::make_shared<Session>(*this, std::move(socket), std::move(address), std::move(group),
                              fromTrustedProxy)
        ->Start();
}

std::vector<std::shared_ptr<HttpServer::Session>> HttpServer::TakeOldestIdle(std::size_t count) {
    std::vector<std::pair<std::int64_t, Session*>> idle;
    for (const auto& [session, weak] : sessions_) {
        const std::int64_t since = session->idleSince_;
        if (since != Session::kNotIdle)
            idle.emplace_back(since, session);
    }
    count = std::min(count, idle.size());
    std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(count), idle.end());
    std::vector<std::shared_ptr<Session>> oldest;
    for (std::size_t i = 0; i < count; ++i) {
        // A session whose last owner is gone is closing anyway; holding it
        // here would run its destructor under the lock it takes.
        std::shared_ptr<Session> session = sessions_[idle[i].second].lock();
        if (!session)
            continue;
        session->idleSince_ = Session::kNotIdle;
        oldest.push_back(std::move(session));
    }
    return oldest;
}

void HttpServer::LogThrottled(LogThrottle& throttle, const std::string& line) {
    const auto now = std::chrono::steady_clock::now();
    if (now < throttle.next) {
        ++throttle.unlogged;
        return;
    }
    Log(throttle.unlogged == 0
            ? line
            : line + " (and " + std::to_string(throttle.unlogged) + " more like it before)");
    throttle.unlogged = 0;
    throttle.next = now + std::chrono::seconds(10);
}

std::string HttpServer::ForwardedClient(const std::optional<std::string>& lastForwardedFor,
                                        const std::string& proxy) {
    if (lastForwardedFor)
        if (std::optional<std::string> client = StrictAddress(*lastForwardedFor))
            return *std::move(client);
    // The proxy's own address then: every reader behind it shares its
    // back-off, which a proxy that is set up right never causes. The header's
    // text is the proxy's to vouch for, not the log's to repeat.
    std::lock_guard lock(forwardedLogMutex_);
    LogThrottled(forwardedLog_, "error: the trusted proxy " + proxy +
                                    " sent a request without a usable X-Forwarded-For; "
                                    "counted under the proxy's own address");
    return proxy;
}

void HttpServer::LogSlowReader() {
    const auto millis = options_.sendWindow.count();
    const std::string window =
        millis % 1000 == 0 ? std::to_string(millis / 1000) + " s" : std::to_string(millis) + " ms";
    std::lock_guard lock(slowReaderLogMutex_);
    LogThrottled(slowReaderLog_, "closed a connection whose reader took less than " +
                                     std::to_string(options_.minSendBytes) +
                                     " bytes of its reply in " + window);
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
    // Answers still to come would post to io_contexts about to go.
    std::unique_lock lock(answersMutex_);
    answersDone_.wait(lock, [this] { return answersAwaited_ == 0; });
}

void HttpServer::AnswerArrived() {
    std::lock_guard lock(answersMutex_);
    if (--answersAwaited_ == 0)
        answersDone_.notify_all();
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
    ++connectionsPerAddress_[session->addressGroup_];
}

void HttpServer::Unregister(Session* session) {
    std::lock_guard lock(sessionsMutex_);
    sessions_.erase(session);
    const auto group = connectionsPerAddress_.find(session->addressGroup_);
    if (group != connectionsPerAddress_.end() && --group->second == 0)
        connectionsPerAddress_.erase(group);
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
