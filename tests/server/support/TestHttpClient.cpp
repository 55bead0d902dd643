/*
 * Talks to a local server over one new blocking connection per call. Send and SendAskingUtf8 share
 * SendFrom, which builds a proper request and parses the answer, while SendRaw bypasses the HTTP
 * library so that a test can send malformed or partial requests. FormEncode and XTextHeader
 * prepare values for the target and the X-Text header; the senders do no encoding themselves.
 */
#include "TestHttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cstdio>

namespace ulklibrary::test {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

namespace {

tcp::socket Connect(net::io_context& io, unsigned short port) {
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    return socket;
}

std::string Percent(unsigned char byte) {
    // Room for "%", two digits and the terminating zero: a newline becomes "%0A".
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    return escaped;
}

HttpAnswer SendFrom(unsigned short port, std::string_view method, std::string_view target,
                    const std::optional<std::string>& xText, bool asksUtf8) {
    net::io_context io;
    tcp::socket socket = Connect(io, port);
    // 11 is Beast's notation for HTTP/1.1.
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::user_agent, "ULKReader");
    if (xText)
        request.set("X-Text", *xText);
    if (asksUtf8)
        request.set(http::field::accept_charset, "utf-8");
    // Every POST carries this same fixed body; other methods go without one.
    if (method == "POST")
        request.body() = "\r\nNote Data\r\n";
    request.keep_alive(false);
    // Must follow the body, as it derives Content-Length from it.
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises Beast's default limit for response bodies, beyond which the read would fail. Network
    // and parse errors throw, whereas an HTTP error status is returned like any other answer.
    parser.body_limit(64 * 1024 * 1024);
    http::read(socket, buffer, parser);
    HttpAnswer answer;
    answer.status = parser.get().result_int();
    answer.body = parser.get().body();
    answer.contentType = std::string(parser.get()[http::field::content_type]);
    answer.vary = std::string(parser.get()[http::field::vary]);
    return answer;
}

} // namespace

HttpAnswer Send(unsigned short port, std::string_view method, std::string_view target,
                const std::optional<std::string>& xText) {
    return SendFrom(port, method, target, xText, false);
}

HttpAnswer SendAskingUtf8(unsigned short port, std::string_view method, std::string_view target,
                          const std::optional<std::string>& xText) {
    return SendFrom(port, method, target, xText, true);
}

std::string SendRaw(unsigned short port, std::string_view bytes) {
    net::io_context io;
    tcp::socket socket = Connect(io, port);
    boost::system::error_code error;
    // A write error isn't reported, since a server may answer and close before it has taken all
    // the bytes; whatever it did send is still read below.
    net::write(socket, net::buffer(bytes.data(), bytes.size()), error);
    // Closes one direction only: the server sees the end of the input while its answer can still
    // arrive.
    socket.shutdown(tcp::socket::shutdown_send, error);
    std::string received;
    char chunk[4096];
    for (;;) {
        // The end of the connection and a reset both arrive as an error and end the loop alike,
        // with the bytes received so far kept.
        const std::size_t got = socket.read_some(net::buffer(chunk), error);
        received.append(chunk, got);
        if (error)
            break;
    }
    return received;
}

std::string FormEncode(std::string_view value) {
    std::string encoded;
    for (const char c : value) {
        // isalnum is undefined for negative values, which bytes above 0x7F have where char is
        // signed. As an example, "a b&c" becomes "a+b%26c".
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ')
            encoded += '+';
        else if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~')
            encoded += c;
        else
            encoded += Percent(byte);
    }
    return encoded;
}

std::string XTextHeader(std::string_view text) {
    // The number counts the bytes before encoding: "a b" gives "3,a%20b". "%" is encoded as well,
    // so that a literal one can't be taken for an escape.
    std::string header = std::to_string(text.size()) + ",";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E || c == '%')
            header += Percent(byte);
        else
            header += c;
    }
    return header;
}

} // namespace ulklibrary::test
