// Page turns through the sample book against a real `ulklibrary` on
// loopback: from the page change to the page laid out and painted, with the
// reader's page pane, and beside it, in the same run and turn by turn, a
// bare libcurl fetch of the same page text and highlights on one kept-alive
// handle. The ratio of the two is what the reader adds to the network.
//
// A turn ends when the paint that follows both replies is done; the copy of
// the window to the screen after it is the platform's. The other rows tell
// where the time goes: the replies alone, one paint alone, and the two bare
// fetches sent at once as the reader's two workers send them.
//
//   QT_QPA_PLATFORM=offscreen build/bench/reading/bench_page_turns [turns]
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "tests/integration/SampleLibrary.h"
#include "tests/page/TextViewHarness.h"

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace textview_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int32_t kBook = 1;
constexpr std::int32_t kPages = 21; // the sample book's pages 0 to 20

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Gives every page a few highlights, so that each turn places some.
bool StoreHighlights() {
    const std::string records = "0,12,@@40,90,@@200,260,@@\r\n";
    for (std::int32_t page = 0; page < kPages; ++page) {
        ServerRequest request;
        request.url = FormatSetHighlightedTextUrl(SampleLibrary::kUser,
                                                  SampleLibrary::kSentPassword, kBook, page);
        request.SetPostText(records.c_str(), static_cast<std::int32_t>(records.size()));
        if (SendServerRequest(&request) != RequestOk)
            return false;
    }
    return true;
}

// The page pane, telling when a paint of its client area is done.
class TimedView : public CHTMLTextView {
public:
    std::function<void()> painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        CHTMLTextView::paintEvent(event);
        if (painted)
            painted();
    }
};

// One turn of the reader: from the page change until both replies were
// handled and the client area was painted after them, as the event loop
// paints it.
class ReaderTurns {
public:
    ReaderTurns() {
        view_.resize(900, 700);
        view_.show();
        document_.AddView(&view_);
        QObject::connect(&view_, &CHTMLTextView::replyHandled, [this] {
            if (++handled_ == awaited_)
                repliesHandled_ = Clock::now();
        });
        // The turn ends when the paint is done; the platform's copy of the
        // window to the screen that follows is not the reader's.
        view_.painted = [this] {
            if (handled_ >= awaited_ && loop_.isRunning()) {
                painted_ = Clock::now();
                loop_.quit();
            }
        };
    }
    ~ReaderTurns() { document_.RemoveView(&view_); }

    // milliseconds: until painted; laidOut: until both replies were handled.
    bool Turn(std::int32_t page, double& milliseconds, double& laidOut) {
        awaited_ = handled_ + 2;
        const Clock::time_point start = Clock::now();
        GoToPage(document_, page, kBook);
        loop_.exec();
        milliseconds = Milliseconds(painted_ - start);
        laidOut = Milliseconds(repliesHandled_ - start);
        const Clock::time_point paintStart = Clock::now();
        view_.viewport()->repaint();
        paintAlone_ = Milliseconds(Clock::now() - paintStart);
        return view_.PageLoaded() && view_.LoadedPage() == page && view_.StoredHighlightsPlaced() &&
               !view_.Highlights().empty();
    }

    // One more paint of the page just shown, timed on its own.
    double PaintAlone() const { return paintAlone_; }

private:
    PageDocument document_;
    TimedView view_;
    QEventLoop loop_;
    int handled_ = 0;
    int awaited_ = 0;
    Clock::time_point repliesHandled_;
    Clock::time_point painted_;
    double paintAlone_ = 0;
};

std::size_t Keep(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One kept-alive libcurl handle and what it fetched last.
class BareHandle {
public:
    BareHandle() : handle_(curl_easy_init()) {
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle_, CURLOPT_PROXY, "");
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Keep);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
    }
    ~BareHandle() { curl_easy_cleanup(handle_); }
    BareHandle(const BareHandle&) = delete;
    BareHandle& operator=(const BareHandle&) = delete;

    bool Get(const std::string& url) {
        body_.clear();
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        long status = 0;
        return curl_easy_perform(handle_) == CURLE_OK &&
               curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
               status == 200 && !body_.empty();
    }

private:
    CURL* handle_;
    std::string body_;
};

// The same two GETs with nothing around them: one after the other on one
// handle, and both at once on two handles as the reader's two workers send
// them.
class BareFetches {
public:
    explicit BareFetches(std::string base) : base_(std::move(base)) {}

    bool OneAfterTheOther(std::int32_t page, double& milliseconds) {
        const Clock::time_point start = Clock::now();
        const bool ok = first_.Get(PageUrl(page)) && first_.Get(HighlightsUrl(page));
        milliseconds = Milliseconds(Clock::now() - start);
        return ok;
    }

    bool BothAtOnce(std::int32_t page, double& milliseconds) {
        const Clock::time_point start = Clock::now();
        bool highlights = false;
        std::thread second([&] { highlights = second_.Get(HighlightsUrl(page)); });
        const bool text = first_.Get(PageUrl(page));
        second.join();
        milliseconds = Milliseconds(Clock::now() - start);
        return text && highlights;
    }

private:
    std::string PageUrl(std::int32_t page) const { return base_ + FormatGetPageUrl(kBook, page); }
    std::string HighlightsUrl(std::int32_t page) const {
        return base_ + FormatGetHighlightedTextUrl(SampleLibrary::kUser,
                                                   SampleLibrary::kSentPassword, kBook, page);
    }

    std::string base_;
    BareHandle first_;
    BareHandle second_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 420;

    SampleLibrary library;
    if (!library.Error().empty()) {
        std::fprintf(stderr, "library: %s\n", library.Error().c_str());
        return 1;
    }
    SessionState& session = Session();
    session.serverHost = library.HostAndPort();
    session.userName = SampleLibrary::kUser;
    session.password = SampleLibrary::kSentPassword;
    if (ConnectToServer() != 0 || !StoreHighlights()) {
        std::fprintf(stderr, "cannot reach the library\n");
        return 1;
    }

    ReaderTurns reader;
    BareFetches bare("http://" + library.HostAndPort());
    std::vector<double> readerTimes;
    std::vector<double> laidOutTimes;
    std::vector<double> bareTimes;
    std::vector<double> bareAtOnceTimes;
    std::vector<double> paintTimes;
    // The first pass through the book warms both sides up and is not counted.
    for (int turn = -kPages; turn < turns; ++turn) {
        const std::int32_t page = (turn + kPages) % kPages;
        double readerTime = 0;
        double laidOutTime = 0;
        double bareTime = 0;
        double bareAtOnceTime = 0;
        if (!reader.Turn(page, readerTime, laidOutTime) || !bare.OneAfterTheOther(page, bareTime) ||
            !bare.BothAtOnce(page, bareAtOnceTime)) {
            std::fprintf(stderr, "turn to page %d failed\n", page);
            return 1;
        }
        if (turn >= 0) {
            readerTimes.push_back(readerTime);
            laidOutTimes.push_back(laidOutTime);
            paintTimes.push_back(reader.PaintAlone());
            bareAtOnceTimes.push_back(bareAtOnceTime);
            bareTimes.push_back(bareTime);
        }
    }
    DisconnectFromServer();

    const auto row = [](const char* name, const std::vector<double>& times) {
        std::printf("%-48s %9.3f %9.3f\n", name, Percentile(times, 0.50), Percentile(times, 0.99));
    };
    const auto ratio = [](const char* name, const std::vector<double>& times,
                          const std::vector<double>& reference) {
        std::printf("%-48s %9.2f %9.2f\n", name,
                    Percentile(times, 0.50) / Percentile(reference, 0.50),
                    Percentile(times, 0.99) / Percentile(reference, 0.99));
    };
    std::printf("%d page turns through the sample book (book %d, pages 0-%d)\n", turns, kBook,
                kPages - 1);
    std::printf("%-48s %9s %9s\n", "", "p50 ms", "p99 ms");
    row("reader: change to laid out and painted", readerTimes);
    row("reader: change to both replies handled", laidOutTimes);
    row("reader: one paint of the page alone", paintTimes);
    row("bare libcurl: text, then highlights, one handle", bareTimes);
    row("bare libcurl: both at once on two handles", bareAtOnceTimes);
    ratio("painted / bare one after the other (aim 1.5)", readerTimes, bareTimes);
    ratio("replies handled / bare one after the other", laidOutTimes, bareTimes);
    ratio("painted / bare both at once", readerTimes, bareAtOnceTimes);
    ratio("replies handled / bare both at once", laidOutTimes, bareAtOnceTimes);
    return 0;
}
