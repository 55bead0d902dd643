// A developer's probe, not a benchmark loop: the picture strip given one
// page whose picture headers list many lines, against a loopback server
// that answers every GetSmallPicture with a small bitmap. It reports what
// the page made the process do: windows, requests, connections, threads,
// and the peaks of address space and resident memory as the kernel counts
// them. A watchdog ends the run after a bound, so a strip that never
// settles is still measured.
//
//   bench_long_picture_list [LINES] [SECONDS]      (defaults 100000 and 45)
//
// Run with QT_QPA_PLATFORM=offscreen (main sets it).

#include "net/ServerRequestLayer.h"
#include "pictures/CPictureView.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QApplication>
#include <QScrollBar>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::int32_t kBook = 4;
constexpr std::int32_t kPage = 2;

// One field of /proc/self/status, in the unit the kernel gives (kB or a count).
long StatusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == name + ":") {
            long value = 0;
            status >> value;
            return value;
        }
    }
    return -1;
}

std::string HeaderList(long lines) {
    std::string reply;
    for (long line = 1; line <= lines; ++line)
        reply += "Picture " + std::to_string(line) + ",DIB,n,0,0,40,10,0,0\n";
    return reply;
}

// A 40 x 10 bitmap of 24 bits, every pixel grey.
std::string SmallBitmap() {
    constexpr int kWidth = 40;
    constexpr int kHeight = 10;
    constexpr int kRowBytes = kWidth * 3;
    constexpr int kPixelBytes = kRowBytes * kHeight;
    std::string file(54 + kPixelBytes, '\0');
    const auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
        for (int byte = 0; byte < bytes; ++byte)
            file[at + byte] = static_cast<char>((value >> (8 * byte)) & 0xff);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kWidth, 4);
    put(22, kHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    std::memset(file.data() + 54, 0x80, kPixelBytes);
    return file;
}

struct Figures {
    LoopbackHttpServer* server = nullptr;
    std::atomic<long> peakThreads{0};
    std::atomic<bool> stop{false};
};

std::size_t SmallPictureRequests(const LoopbackHttpServer& server) {
    std::size_t count = 0;
    for (const RecordedRequest& request : server.Requests())
        count += request.target.find("GetSmallPicture") != std::string::npos ? 1 : 0;
    return count;
}

void Report(const char* when, Figures& figures, long windows) {
    std::printf("%s: windows %ld, GetSmallPicture requests %zu, connections %zu, "
                "threads now %ld (peak %ld), VmPeak %ld kB, VmHWM %ld kB, VmRSS %ld kB\n",
                when, windows, SmallPictureRequests(*figures.server),
                figures.server->ConnectionsAccepted(), StatusField("Threads"),
                figures.peakThreads.load(), StatusField("VmPeak"), StatusField("VmHWM"),
                StatusField("VmRSS"));
    std::fflush(stdout);
}

// Runs the event loop for a while: replies come in, downloads start.
void RunEvents(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 100000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 45;

    LoopbackHttpServer server;
    ScriptedReply bitmap;
    bitmap.body = SmallBitmap();
    server.SetDefaultReply(bitmap);
    Figures figures;
    figures.server = &server;

    // Samples the thread count and ends a run that outlasts the bound.
    std::thread watchdog([&figures, seconds] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!figures.stop) {
            const long threads = StatusField("Threads");
            if (threads > figures.peakThreads)
                figures.peakThreads = threads;
            if (std::chrono::steady_clock::now() > end || threads > 20000) {
                Report("bound reached, run ended", figures, -1);
                _exit(2);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    Session().serverHost = server.HostAndPort();
    Session().currentBook = kBook;
    Session().currentPage = kPage;
    if (ConnectToServer() != 0)
        return 1;
    CPictureView strip;
    strip.resize(210, 900);
    strip.show();
    strip.OnInitialUpdate();
    std::printf("%ld header lines; before the page: VmRSS %ld kB, threads %ld\n", lines,
                StatusField("VmRSS"), StatusField("Threads"));

    const std::string text = HeaderList(lines);
    auto* request = new ServerRequest();
    request->bodyKind = BodyText;
    auto* body = new char[text.size() + 1];
    std::memcpy(body, text.c_str(), text.size() + 1);
    request->body = body;
    request->bodyLength = static_cast<std::int32_t>(text.size());
    request->guardBook = kBook;
    request->guardPage = kPage;
    const auto start = std::chrono::steady_clock::now();
    strip.WindowProc(WM_REQUEST_DONE, 1, reinterpret_cast<LPARAM>(request));
    const double fillMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("the reply was read in %.0f ms\n", fillMilliseconds);
    RunEvents(3000);
    Report("page shown, 3 s later", figures, static_cast<long>(strip.Pictures().size()));

    QScrollBar* bar = strip.verticalScrollBar();
    bar->setValue(bar->maximum());
    RunEvents(3000);
    Report("scrolled to the end, 3 s later", figures, static_cast<long>(strip.Pictures().size()));

    figures.stop = true;
    watchdog.join();
    strip.ClearPictures();
    DisconnectFromServer();
    return 0;
}
