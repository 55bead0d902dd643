// A developer's tool: runs the reader exactly as `ulkreader` starts, then
// reports how long the main window took to be shown and, once the page it
// was told to open is laid out, the resident memory, and can save a picture
// of the whole window. Used by bench/startup/run.sh and scripts/screenshot.sh.
//
//   ulk_reader_probe [--launched-at EPOCH_MICROSECONDS] [--snapshot FILE]
//                    -- READER ARGUMENTS...
//
// Without --launched-at the clock starts when main() runs.

#include "app/CReaderApp.h"
#include "frame/CMainFrame.h"
#include "page/CHTMLTextView.h"
#include "session/SessionState.h"

#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of this process in KiB, from the kernel's own account.
long ResidentKibibytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// Runs the event loop until done() holds or the bound passes.
template <typename Condition> bool RunUntil(Condition done, int boundMilliseconds = 30000) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMilliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Clock::time_point launched = Clock::now();
    QString snapshot;
    std::vector<char*> readerArguments{argv[0]};
    int index = 1;
    for (; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        const std::string option = argv[index];
        if (index + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", option.c_str());
            return 2;
        }
        const char* value = argv[++index];
        if (option == "--launched-at") {
            launched = Clock::time_point(std::chrono::microseconds(std::stoll(value)));
        } else if (option == "--snapshot") {
            snapshot = QString::fromLocal8Bit(value);
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    for (++index; index < argc; ++index) {
        readerArguments.push_back(argv[index]);
    }
    int readerArgc = static_cast<int>(readerArguments.size());
    readerArguments.push_back(nullptr);

    CReaderApp application(readerArgc, readerArguments.data());
    if (!application.InitInstance()) {
        return 1;
    }
    CMainFrame* frame = application.MainFrame();
    if (!RunUntil([frame] {
            return frame->windowHandle() != nullptr && frame->windowHandle()->isExposed();
        })) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }
    const double shownAfter = MillisecondsSince(launched);
    std::printf("shown_ms %.1f\n", shownAfter);

    if (Session().connected.load()) {
        CHTMLTextView* page = frame->PageTextPane();
        const bool laidOut = RunUntil([page] {
            return page->PageLoaded() && page->LoadedPage() == Session().currentPage.load() &&
                   page->StoredHighlightsPlaced();
        });
        if (!laidOut) {
            std::fprintf(stderr, "the page was not laid out\n");
            return 1;
        }
        std::printf("page_ms %.1f\n", MillisecondsSince(launched));
    }
    // The picture strip's thumbnails come one by one with no end to wait
    // for: give them a moment before measuring and taking the picture.
    RunUntil([] { return false; }, 1500);
    std::printf("rss_kib %ld\n", ResidentKibibytes());
    if (!snapshot.isEmpty() && !frame->grab().save(snapshot)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(snapshot));
        return 1;
    }
    return 0;
}
