#pragma once

#include "HttpRequestParser.h"

#include <algorithm>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>
#include <optional>

namespace ulklibrary {

// A connection's read buffer as the request parser reads into it: it holds
// no more unparsed bytes than the parser allows at that point of the
// request (HttpRequestReader::UnparsedCap), so that a chunk-size line or a
// trailer block over its cap is refused before it is all buffered, as an
// over-long header is; and it names to the parser the bytes it is given.
// The bytes stay in the connection's own buffer.
class RequestReadBuffer {
public:
    using const_buffers_type = boost::beast::flat_buffer::const_buffers_type;
    using mutable_buffers_type = boost::beast::flat_buffer::mutable_buffers_type;

    RequestReadBuffer(boost::beast::flat_buffer& buffer, std::optional<HttpRequestReader>& parser)
        : buffer_(buffer), parser_(parser) {}

    std::size_t size() const { return buffer_.size(); }
    std::size_t max_size() const {
        const std::size_t whole = buffer_.max_size();
        if (!parser_)
            return whole;
        // Never below what it holds: beast reads only when the parser needs
        // more, so what it holds then is all unparsed, and a full buffer is
        // refused.
        return std::min(whole, std::max(buffer_.size(), parser_->UnparsedCap(whole)));
    }
    std::size_t capacity() const { return buffer_.capacity(); }
    // Beast asks for the bytes only to put them, so the parser is told here.
    const_buffers_type data() const {
        const const_buffers_type bytes = buffer_.data();
        if (parser_)
            parser_->Feeding({static_cast<const char*>(bytes.data()), bytes.size()});
        return bytes;
    }
    mutable_buffers_type prepare(std::size_t n) { return buffer_.prepare(n); }
    void commit(std::size_t n) { buffer_.commit(n); }
    void consume(std::size_t n) { buffer_.consume(n); }

private:
    boost::beast::flat_buffer& buffer_;
    std::optional<HttpRequestReader>& parser_;
};

} // namespace ulklibrary
