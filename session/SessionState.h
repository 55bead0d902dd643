#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HttpSession;
class HttpConnection;

// The one process-wide session. Only the user-interface thread writes it.
// Worker threads read the five atomic fields while they run; the texts reach
// them only through URLs formatted on the user-interface thread. A worker
// keeps its own reference to the connection it uses, so disconnecting never
// frees a connection under a running request: the request just fails.
// Nothing of it is saved between runs.
struct SessionState {
    // Texts are UTF-8; the request layer sends them in the server's charset
    // (HttpConnection::Charset, learned from its replies).
    std::string serverHost = "localhost"; // "host" or "host:port"
    std::string userName;                 // blanks already turned into "+"
    std::string password;                 // blanks already turned into "+"

    std::atomic<std::int32_t> currentBook{0};
    std::atomic<std::int32_t> currentPage{-1}; // -1: no page shown yet
    std::atomic<bool> connected{false};
    std::atomic<std::shared_ptr<HttpSession>> sessionHandle;
    std::atomic<std::shared_ptr<HttpConnection>> connectionHandle;

    std::vector<std::string> libraryList; // hosts offered in the library dialog
};

// Book 0, page 0 is the library's home page; this page value asks for it.
constexpr std::int32_t HOME_PAGE = -1;

SessionState& Session();
