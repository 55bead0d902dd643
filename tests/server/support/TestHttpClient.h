#pragma once

#include <optional>
#include <string>
#include <string_view>

// A plain HTTP/1.1 client for the tests, on Beast's synchronous API; every
// request goes to a server the test started on 127.0.0.1.
namespace ulklibrary::test {

struct HttpAnswer {
    unsigned status = 0;
    std::string body;
    std::string contentType;
    std::string vary = {}; // the Vary field, empty when none
};

// One request on a fresh connection. xText is sent as the X-Text header.
HttpAnswer Send(unsigned short port, std::string_view method, std::string_view target,
                const std::optional<std::string>& xText = std::nullopt);

// As Send, from a client that asks for UTF-8 ("Accept-Charset: utf-8"), so
// that the target's text arguments and xText are percent-encoded UTF-8.
HttpAnswer SendAskingUtf8(unsigned short port, std::string_view method, std::string_view target,
                          const std::optional<std::string>& xText = std::nullopt);

// Sends raw bytes, closes the sending side and returns everything the
// server wrote until it closed the connection.
std::string SendRaw(unsigned short port, std::string_view bytes);

// Form-style encoding of a query value: blanks as "+", reserved bytes %XX.
std::string FormEncode(std::string_view value);

// The X-Text header value for text: "N,TEXT" with bytes outside 0x21..0x7E
// and "%" percent-encoded.
std::string XTextHeader(std::string_view text);

} // namespace ulklibrary::test
