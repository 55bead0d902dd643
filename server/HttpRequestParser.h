#pragma once

#include <boost/beast/http.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ulklibrary {

using HttpRequestReader = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Sets the header and body caps of Limits.h on a fresh parser; the server
// and ParseHttpRequest use the same.
void ApplyRequestLimits(HttpRequestReader& parser);

// What the decoder needs of an HTTP request.
struct HttpRequestParts {
    std::string method;
    std::string target;
    std::optional<std::string> xText; // the X-Text header, when present once
    bool repeatedXText = false;       // present more than once: malformed
    bool keepAlive = false;
};

HttpRequestParts
PartsOf(const boost::beast::http::request<boost::beast::http::string_body>& request);

// Parses one request from raw bytes, as the server reads it from a socket.
struct ParsedHttpRequest {
    enum class Outcome { Complete, Incomplete, HeaderTooLarge, BodyTooLarge, Malformed };
    Outcome outcome = Outcome::Malformed;
    HttpRequestParts parts;   // filled when Complete
    std::size_t consumed = 0; // bytes of the request when Complete
};
ParsedHttpRequest ParseHttpRequest(std::string_view bytes);

} // namespace ulklibrary
