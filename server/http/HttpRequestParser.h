#pragma once

#include <boost/beast/http/basic_parser.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ulklibrary {

// What the decoder needs of an HTTP request.
struct HttpRequestParts {
    std::string method;
    std::string target;
    std::optional<std::string> xText; // the X-Text header, when present once
    bool repeatedXText = false;       // present more than once: malformed
    // The last entry of X-Forwarded-For, trimmed, as sent: the one a proxy in
    // front appended. Earlier entries are the client's own claims, so they
    // are not kept; whether this one counts is the server's to judge.
    std::optional<std::string> lastForwardedFor;
    // An Accept-Charset field names utf-8 (see AcceptsUtf8).
    bool acceptsUtf8 = false;
    bool keepAlive = false;
};

// How reading one request ended.
enum class HttpReadOutcome {
    Complete,
    Incomplete,
    HeaderTooLarge,    // 431
    BodyTooLarge,      // 413
    Malformed,         // 400
    UnsupportedCoding, // 501: a transfer coding other than chunked
};

// The status a refused request is answered with; 0 for Complete and Incomplete.
unsigned RefusalStatus(HttpReadOutcome outcome);

// A request parser that keeps only what the decoder needs, with the caps of
// Limits.h set from the start. Beast's own field container stores a field's
// length in 16 bits and throws for a name or value of 64 KiB, which a long
// note reaches; here a field is bounded only by the header block, and no
// input throws. The body (the reader's fixed "Note Data") is read and
// dropped, chunked or not; chunk extensions and trailer fields are dropped
// too, within the framing's cap. Transfer codings other than a single final
// chunked are refused: taking them as an empty body would answer a request
// whose content was never read.
class HttpRequestReader : public boost::beast::http::basic_parser<true> {
public:
    HttpRequestReader();

    // Once is_done(): what was read, moved out.
    HttpRequestParts TakeParts();

    // How a read that ended with error (or none) went.
    HttpReadOutcome OutcomeOf(const boost::beast::error_code& error) const;

    // How many bytes the reader of a request may hold unparsed, given what
    // it allows for the header block: once the header is read the body is
    // taken as it comes, so what waits is one piece of chunk framing at
    // most (a chunk-size line, or the last one with the trailers). More is
    // refused as a header over the cap.
    std::size_t UnparsedCap(std::size_t forTheHeader) const;

    // Names the bytes about to be put, so that a chunk-size line can be
    // measured whole: the parser reports its extensions, not its digits,
    // which lie just before them in these bytes.
    void Feeding(std::string_view bytes) { feeding_ = bytes; }

private:
    void on_request_impl(boost::beast::http::verb method, std::string_view methodText,
                         std::string_view target, int version,
                         boost::beast::error_code& error) override;
    void on_response_impl(int, std::string_view, int, boost::beast::error_code& error) override;
    void on_field_impl(boost::beast::http::field name, std::string_view nameText,
                       std::string_view value, boost::beast::error_code& error) override;
    void on_header_impl(boost::beast::error_code& error) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                           boost::beast::error_code& error) override;
    std::size_t on_body_impl(std::string_view body, boost::beast::error_code& error) override;
    void on_chunk_header_impl(std::uint64_t size, std::string_view extensions,
                              boost::beast::error_code& error) override;
    std::size_t on_chunk_body_impl(std::uint64_t remain, std::string_view body,
                                   boost::beast::error_code& error) override;
    void on_finish_impl(boost::beast::error_code& error) override;

    HttpRequestParts parts_;
    std::string_view feeding_;
    const char* trailersBegin_ = nullptr; // the first trailer field's name, once read
    int version_ = 11;
    std::string transferCodings_; // every Transfer-Encoding value, comma-joined
    bool sawTransferEncoding_ = false;
    HttpReadOutcome codingRefusal_ = HttpReadOutcome::Complete;
};

// Parses one request from raw bytes, as the server reads it from a socket.
struct ParsedHttpRequest {
    using Outcome = HttpReadOutcome;
    Outcome outcome = Outcome::Malformed;
    HttpRequestParts parts;   // filled when Complete
    std::size_t consumed = 0; // bytes of the request when Complete
};
ParsedHttpRequest ParseHttpRequest(std::string_view bytes);

} // namespace ulklibrary
