// The picture strip against a real library server on a loopback port:
// a page of three pictures from the page change to every thumbnail
// painted, beside a bare libcurl fetch of the same headers and bitmaps;
// the large view of a 1200-pixel picture from the click to painted; and
// the memory the strip holds with the sample book's page of most pictures.
// Run with QT_QPA_PLATFORM=offscreen (main sets it).

#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "pictures/CLargePictureDlg.h"
#include "pictures/CPictureView.h"
#include "pictures/CThumbnailWnd.h"
#include "session/SessionState.h"
#include "tests/pictures/LibraryServerProcess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr std::int32_t kSampleBook = 1;
constexpr std::int32_t kThreePicturePage = 7; // the sample's page of most bitmap pictures
constexpr std::int32_t kLargeBook = 2;        // one page with one 1200 x 800 picture

// A book of two pages whose page 1 holds one picture of 1200 x 800 pixels.
QString MakeLargePictureBook(const QTemporaryDir& folder) {
    const QDir book(folder.filePath(QStringLiteral("large-picture")));
    book.mkpath(QStringLiteral("pages"));
    book.mkpath(QStringLiteral("images"));
    const auto write = [&book](const QString& name, const QByteArray& text) {
        QFile file(book.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    };
    write(QStringLiteral("book.txt"), "Title: One Large Picture\n");
    write(QStringLiteral("pages/0.ulkp"), "<H1>One Large Picture</H1>");
    write(QStringLiteral("pages/1.ulkp"), "<P>The picture.");
    write(QStringLiteral("pictures.txt"), "1\timages/large.png\tA wide coast\n");
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int band = 0; band < 40; ++band)
        painter.fillRect(0, band * 20, 1200, 20, QColor::fromHsv(band * 9, 160, 220));
    painter.end();
    image.save(book.filePath(QStringLiteral("images/large.png")));
    return book.path();
}

struct Library {
    QTemporaryDir folder;
    std::unique_ptr<LibraryServerProcess> server;
};

Library& SharedLibrary() {
    static Library library = [] {
        Library made;
        made.server = std::make_unique<LibraryServerProcess>(
            QStringLiteral(ULKLIBRARY_PATH),
            QStringList{QStringLiteral(SAMPLE_BOOK_PATH), MakeLargePictureBook(made.folder)});
        return made;
    }();
    return library;
}

bool Connect(benchmark::State& state) {
    const LibraryServerProcess& server = *SharedLibrary().server;
    if (server.Port() == 0) {
        state.SkipWithError(server.Error().toStdString().c_str());
        return false;
    }
    SessionState& session = Session();
    session.serverHost = server.HostAndPort();
    session.userName = LibraryServerProcess::kUser;
    session.password = LibraryServerProcess::kSentPassword;
    return ConnectToServer() == 0;
}

// Sleeps in the event loop until an event comes, so the time measured is
// the reader's and not a polling interval; false after a generous bound.
bool RunUntil(const std::function<bool()>& condition) {
    bool expired = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&expired] { expired = true; });
    bound.start(30000);
    while (!condition()) {
        if (expired)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool AllThumbnailsIn(const CPictureView& strip, std::size_t count) {
    if (strip.Pictures().size() != count)
        return false;
    for (const CPictureWnd* picture : strip.Pictures()) {
        if (static_cast<const CThumbnailWnd*>(picture)->IsDownloading())
            return false;
    }
    return true;
}

// Shows a page in the strip as a page change does and waits for every
// thumbnail to be downloaded and painted.
bool ShowPage(CPictureView& strip, std::int32_t book, std::int32_t page, std::size_t pictures) {
    Session().currentBook = book;
    Session().currentPage = page;
    strip.OnUpdate(nullptr, page, book);
    if (!RunUntil([&] { return AllThumbnailsIn(strip, pictures); }))
        return false;
    for (CPictureWnd* picture : strip.Pictures())
        picture->repaint();
    return true;
}

void BM_PageOfThreePictures(benchmark::State& state) {
    if (!Connect(state))
        return;
    CPictureView strip;
    strip.resize(210, 900);
    strip.show();
    for (auto _ : state) {
        if (!ShowPage(strip, kSampleBook, kThreePicturePage, 3)) {
            state.SkipWithError("the thumbnails did not arrive");
            break;
        }
    }
    strip.ClearPictures();
    DisconnectFromServer();
}

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The same four replies, fetched one after another on one kept-alive
// handle, with nothing parsed or drawn.
void BM_BareCurlPageOfThreePictures(benchmark::State& state) {
    const LibraryServerProcess& server = *SharedLibrary().server;
    const std::string base = "http://" + server.HostAndPort();
    std::vector<std::string> urls = {base +
                                     FormatGetPictureHeadersUrl(LibraryServerProcess::kUser,
                                                                LibraryServerProcess::kSentPassword,
                                                                kSampleBook, kThreePicturePage)};
    for (int index = 1; index <= 3; ++index)
        urls.push_back(base + FormatGetSmallPictureUrl(kSampleBook, kThreePicturePage, index));
    CURL* handle = curl_easy_init();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        for (const std::string& url : urls) {
            body.clear();
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            if (curl_easy_perform(handle) != CURLE_OK) {
                state.SkipWithError("transfer failed");
                break;
            }
            benchmark::DoNotOptimize(body.data());
        }
    }
    curl_easy_cleanup(handle);
}

// A click on the thumbnail of the 1200-pixel picture until its large
// version is painted in the view; the view is closed between clicks.
void BM_LargeViewOf1200PixelPicture(benchmark::State& state) {
    if (!Connect(state))
        return;
    QWidget mainWindow;
    mainWindow.resize(1600, 1000);
    CPictureView strip(&mainWindow);
    strip.resize(210, 900);
    mainWindow.show();
    if (!ShowPage(strip, kLargeBook, 1, 1)) {
        state.SkipWithError("the thumbnail did not arrive");
        return;
    }
    auto* thumbnail = static_cast<CThumbnailWnd*>(strip.Pictures().front());
    for (auto _ : state) {
        thumbnail->SetSelected(true);
        CLargePictureDlg* view = thumbnail->LargeDialog();
        if (view == nullptr || !RunUntil([&] { return !view->IsDownloading(); }) ||
            view->DownloadFailed()) {
            state.SkipWithError("the large version did not arrive");
            break;
        }
        view->PictureControl()->repaint();
        state.PauseTiming();
        thumbnail->SetSelected(false);
        state.ResumeTiming();
    }
    strip.ClearPictures();
    DisconnectFromServer();
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// What showing the page of most pictures adds to the process, and what it
// is then in all; the strip is emptied and filled again each time.
void BM_MemoryWithThreePicturePage(benchmark::State& state) {
    if (!Connect(state))
        return;
    CPictureView strip;
    strip.resize(210, 900);
    strip.show();
    const long before = ResidentKilobytes();
    for (auto _ : state) {
        if (!ShowPage(strip, kSampleBook, kThreePicturePage, 3)) {
            state.SkipWithError("the thumbnails did not arrive");
            break;
        }
    }
    const long shown = ResidentKilobytes();
    state.counters["rss_kb"] = static_cast<double>(shown);
    state.counters["rss_growth_kb"] = static_cast<double>(shown - before);
    strip.ClearPictures();
    DisconnectFromServer();
}

} // namespace

BENCHMARK(BM_PageOfThreePictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCurlPageOfThreePictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargeViewOf1200PixelPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryWithThreePicturePage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SharedLibrary().server.reset();
    return 0;
}
