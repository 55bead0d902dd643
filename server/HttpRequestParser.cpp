/*
 * Turns raw bytes into the few request fields the decoder needs. ParseHttpRequest caps a new
 * parser through ApplyRequestLimits, feeds it until it is done or fails, and only then copies the
 * fields out with PartsOf. The parts own their strings, so they outlive the parser and the input.
 */
#include "HttpRequestParser.h"

#include "Limits.h"

namespace ulklibrary {

namespace http = boost::beast::http;

void ApplyRequestLimits(HttpRequestReader& parser) {
    parser.header_limit(static_cast<std::uint32_t>(limits::kMaxHeaderBytes));
    parser.body_limit(limits::kMaxBodyBytes);
}

HttpRequestParts PartsOf(const http::request<http::string_body>& request) {
    HttpRequestParts parts;
    parts.method = std::string(request.method_string());
    parts.target = std::string(request.target());
    parts.keepAlive = request.keep_alive();
    const auto [first, last] = request.equal_range("X-Text");
    for (auto field = first; field != last; ++field) {
        // The first value stays: "a" then "b" leaves xText "a" with repeatedXText set, and an
        // empty first value still counts as present.
        if (parts.xText)
            parts.repeatedXText = true;
        else
            parts.xText = std::string(field->value());
    }
    return parts;
}

ParsedHttpRequest ParseHttpRequest(std::string_view bytes) {
    HttpRequestReader parser;
    ApplyRequestLimits(parser);
    parser.eager(true);
    ParsedHttpRequest result;
    boost::beast::error_code error;
    std::size_t offset = 0;
    while (!parser.is_done()) {
        const std::size_t used =
            parser.put(boost::asio::buffer(bytes.data() + offset, bytes.size() - offset), error);
        offset += used;
        if (error == http::error::need_more) {
            // Asking for more is final only when the input is used up or the parser took nothing;
            // otherwise the rest is offered again.
            if (offset >= bytes.size() || used == 0) {
                result.outcome = ParsedHttpRequest::Outcome::Incomplete;
                return result;
            }
            error = {};
            continue;
        }
        if (error == http::error::header_limit) {
            result.outcome = ParsedHttpRequest::Outcome::HeaderTooLarge;
            return result;
        }
        if (error == http::error::body_limit) {
            result.outcome = ParsedHttpRequest::Outcome::BodyTooLarge;
            return result;
        }
        if (error) {
            result.outcome = ParsedHttpRequest::Outcome::Malformed;
            return result;
        }
        // Without progress the same bytes would be offered forever.
        if (used == 0 && !parser.is_done()) {
            result.outcome = ParsedHttpRequest::Outcome::Incomplete;
            return result;
        }
    }
    result.outcome = ParsedHttpRequest::Outcome::Complete;
    result.parts = PartsOf(parser.get());
    // Bytes after the request are not counted: 100 bytes starting with a 60-byte request give 60.
    result.consumed = offset;
    return result;
}

} // namespace ulklibrary
