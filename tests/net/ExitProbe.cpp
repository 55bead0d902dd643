// Starts downloads and then ends the process while they still run: one held
// by the server, one finished and waiting for the user-interface thread,
// which is busy and never handles it. Exits 0 when the exit neither crashed
// nor hung. Driven by ProcessExitTest.
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "platform/MessageWindow.h"
#include "session/SessionState.h"

#include <QCoreApplication>
#include <iostream>
#include <string>

namespace {

class IgnoringWindow : public MessageWindow {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM lParam) override {
        ReleaseServerRequest(reinterpret_cast<ServerRequest*>(lParam));
        return 0;
    }
};

void Start(WindowHandle window, std::int32_t page) {
    auto* request = new ServerRequest();
    request->url = FormatGetPageUrl(1, page);
    request->bodyKind = BodyText;
    request->notifyWindow = window;
    StartServerRequestThread(request);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        return 2;
    }
    Session().serverHost = argv[1];
    if (ConnectToServer() != 0) {
        return 3;
    }
    IgnoringWindow window;
    Start(window.Handle(), 1);
    Start(window.Handle(), 2);
    std::cout << "started" << std::endl;
    std::string line;
    std::getline(std::cin, line); // the test says when both requests reached the server
    return 0;
}
