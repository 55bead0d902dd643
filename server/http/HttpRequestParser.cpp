#include "HttpRequestParser.h"

#include "AcceptCharset.h"
#include "HeaderText.h"
#include "server/common/HexDigit.h"
#include "server/common/Limits.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <cctype>
#include <functional>

namespace ulklibrary {

namespace http = boost::beast::http;

namespace {

using header_text::EqualsLowerCase;
using header_text::TrimBlanks;

// What may wait unparsed once the header is read: the last chunk's line and
// the trailers, with room for their line ends and blanks.
constexpr std::size_t kMaxFramingPiece = limits::kMaxChunkLineBytes + limits::kMaxTrailerBytes + 64;

// Of a Transfer-Encoding list, what the request deserves: Complete when it
// is exactly "chunked"; Malformed when chunked is missing, not last, or
// given twice, since the body's end cannot then be found; UnsupportedCoding
// for any other coding before a final chunked.
HttpReadOutcome JudgeTransferCodings(std::string_view list) {
    std::size_t chunkedCount = 0;
    bool lastIsChunked = false;
    bool otherCoding = false;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view element = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        element = TrimBlanks(element.substr(0, element.find(';')));
        if (element.empty())
            continue; // a list may hold empty elements
        lastIsChunked = EqualsLowerCase(element, "chunked");
        if (lastIsChunked)
            ++chunkedCount;
        else
            otherCoding = true;
    }
    if (!lastIsChunked || chunkedCount != 1)
        return HttpReadOutcome::Malformed;
    return otherCoding ? HttpReadOutcome::UnsupportedCoding : HttpReadOutcome::Complete;
}

} // namespace

unsigned RefusalStatus(HttpReadOutcome outcome) {
    switch (outcome) {
    case HttpReadOutcome::Complete:
    case HttpReadOutcome::Incomplete:
        return 0;
    case HttpReadOutcome::HeaderTooLarge:
        return 431;
    case HttpReadOutcome::BodyTooLarge:
        return 413;
    case HttpReadOutcome::Malformed:
        return 400;
    case HttpReadOutcome::UnsupportedCoding:
        return 501;
    }
    return 400;
}

HttpRequestReader::HttpRequestReader() {
    header_limit(static_cast<std::uint32_t>(limits::kMaxHeaderBytes));
    body_limit(limits::kMaxBodyBytes);
}

HttpReadOutcome HttpRequestReader::OutcomeOf(const boost::beast::error_code& error) const {
    if (!error)
        return is_done() ? HttpReadOutcome::Complete : HttpReadOutcome::Incomplete;
    if (error == http::error::need_more)
        return HttpReadOutcome::Incomplete;
    // buffer_overflow: the connection's buffer cap, met by endless trailers.
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return HttpReadOutcome::HeaderTooLarge;
    if (error == http::error::body_limit)
        return HttpReadOutcome::BodyTooLarge;
    if (error == http::error::bad_transfer_encoding && codingRefusal_ != HttpReadOutcome::Complete)
        return codingRefusal_;
    return HttpReadOutcome::Malformed;
}

void HttpRequestReader::on_request_impl(http::verb, std::string_view methodText,
                                        std::string_view target, int version,
                                        boost::beast::error_code&) {
    parts_.method = std::string(methodText);
    parts_.target = std::string(target);
    version_ = version;
}

void HttpRequestReader::on_response_impl(int, std::string_view, int,
                                         boost::beast::error_code& error) {
    error = http::error::bad_method; // never called for a request parser
}

void HttpRequestReader::on_field_impl(http::field name, std::string_view nameText,
                                      std::string_view value, boost::beast::error_code& error) {
    // Trailers are dropped: nothing here needs them. All of them are in the
    // bytes being put, since the parser reads them once they are all there.
    if (is_header_done()) {
        if (!trailersBegin_)
            trailersBegin_ = nameText.data();
        if (static_cast<std::size_t>(value.data() + value.size() - trailersBegin_) >
            limits::kMaxTrailerBytes) {
            error = http::error::header_limit;
            return;
        }
    }
    const bool xText =
        !is_header_done() && name == http::field::unknown && EqualsLowerCase(nameText, "x-text");
    if (!xText && nameText.size() + value.size() > limits::kMaxFieldBytes) {
        error = http::error::header_limit;
        return;
    }
    if (xText) {
        if (parts_.xText)
            parts_.repeatedXText = true;
        else
            parts_.xText = std::string(value);
    } else if (!is_header_done() && name == http::field::unknown &&
               EqualsLowerCase(nameText, "x-forwarded-for")) {
        // Repeated fields make one list, so the last line's last entry is
        // the list's last; an empty one stays empty and is judged malformed.
        const std::size_t comma = value.rfind(',');
        parts_.lastForwardedFor = std::string(
            TrimBlanks(comma == std::string_view::npos ? value : value.substr(comma + 1)));
    } else if (!is_header_done() && name == http::field::accept_charset) {
        // Repeated fields make one list: any of them may name utf-8.
        parts_.acceptsUtf8 = parts_.acceptsUtf8 || AcceptsUtf8(value);
    } else if (!is_header_done() && name == http::field::transfer_encoding) {
        if (sawTransferEncoding_)
            transferCodings_ += ',';
        transferCodings_ += value;
        sawTransferEncoding_ = true;
    }
}

void HttpRequestReader::on_header_impl(boost::beast::error_code& error) {
    if (!sawTransferEncoding_)
        return;
    // HTTP/1.0 has no transfer codings; such a message's framing is faulty.
    codingRefusal_ =
        version_ < 11 ? HttpReadOutcome::Malformed : JudgeTransferCodings(transferCodings_);
    if (codingRefusal_ != HttpReadOutcome::Complete)
        error = http::error::bad_transfer_encoding;
}

void HttpRequestReader::on_body_init_impl(const boost::optional<std::uint64_t>&,
                                          boost::beast::error_code&) {}

std::size_t HttpRequestReader::on_body_impl(std::string_view body, boost::beast::error_code&) {
    return body.size();
}

void HttpRequestReader::on_chunk_header_impl(std::uint64_t, std::string_view extensions,
                                             boost::beast::error_code& error) {
    trailersBegin_ = nullptr; // the last chunk's trailers, if this is it, follow
    // The size's digits end where the extensions begin, after the line end
    // of what came before (or at the start of the bytes put).
    std::size_t digits = 0;
    const std::less<const char*> before;
    if (!before(extensions.data(), feeding_.data()) &&
        !before(feeding_.data() + feeding_.size(), extensions.data()))
        for (const char* at = extensions.data();
             at != feeding_.data() && HexDigitValue(at[-1]) >= 0; --at)
            ++digits;
    if (digits + extensions.size() + 2 > limits::kMaxChunkLineBytes)
        error = http::error::header_limit;
}

std::size_t HttpRequestReader::on_chunk_body_impl(std::uint64_t, std::string_view body,
                                                  boost::beast::error_code&) {
    return body.size();
}

void HttpRequestReader::on_finish_impl(boost::beast::error_code&) {}

std::size_t HttpRequestReader::UnparsedCap(std::size_t forTheHeader) const {
    return is_header_done() ? std::min(forTheHeader, kMaxFramingPiece) : forTheHeader;
}

HttpRequestParts HttpRequestReader::TakeParts() {
    parts_.keepAlive = keep_alive();
    return std::move(parts_);
}

ParsedHttpRequest ParseHttpRequest(std::string_view bytes) {
    HttpRequestReader parser;
    parser.eager(true);
    ParsedHttpRequest result;
    boost::beast::error_code error;
    std::size_t offset = 0;
    while (!parser.is_done()) {
        // As the server's buffer holds them: never more unparsed than allowed.
        const std::size_t rest = bytes.size() - offset;
        const std::size_t window = std::min(rest, parser.UnparsedCap(rest));
        parser.Feeding(bytes.substr(offset, window));
        const std::size_t used =
            parser.put(boost::asio::buffer(bytes.data() + offset, window), error);
        offset += used;
        if (error == http::error::need_more) {
            if (used == 0 && window < rest) {
                error = http::error::buffer_overflow; // as the server's full buffer
                break;
            }
            if (offset >= bytes.size() || used == 0)
                break;
            error = {};
            continue;
        }
        if (error || (used == 0 && !parser.is_done()))
            break;
    }
    result.outcome = parser.OutcomeOf(error);
    if (result.outcome == ParsedHttpRequest::Outcome::Complete) {
        result.parts = parser.TakeParts();
        result.consumed = offset;
    }
    return result;
}

} // namespace ulklibrary
