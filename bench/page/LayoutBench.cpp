// The page view's load and relayout against Qt's rich-text engine doing the
// same page at the same width.
#include "SampleMarkup.h"
#include "page/CHTMLView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>

namespace {

constexpr int ClientWidth = 600;  // pixels
constexpr int ClientHeight = 800; // pixels
constexpr int NarrowerWidth = 450;

// Sample pages by size in kilobytes, made once.
const std::string& SamplePage(std::int64_t kilobytes) {
    static std::map<std::int64_t, std::string> pages;
    std::string& page = pages[kilobytes];
    if (page.empty())
        page = MakeSampleMarkup(static_cast<std::size_t>(kilobytes) << 10);
    return page;
}

const std::string& HundredKilobytePage() {
    return SamplePage(100);
}

// A typical page, the usual one, and the largest a book folder may hold.
void PageSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("KB")->Arg(10)->Arg(100)->Arg(1024);
}

// A shown view whose client area is ClientWidth wide.
std::unique_ptr<CHTMLView> MakeView() {
    auto view = std::make_unique<CHTMLView>();
    view->resize(ClientWidth, ClientHeight);
    view->show();
    const int extra = view->width() - view->viewport()->width();
    view->resize(ClientWidth + extra, ClientHeight);
    QCoreApplication::processEvents();
    return view;
}

void BM_LoadMarkup(benchmark::State& state) {
    const std::string& page = SamplePage(state.range(0));
    auto view = MakeView();
    for (auto _ : state)
        view->LoadMarkup(page.data(), static_cast<int>(page.size()));
    state.counters["lines"] = view->Layout().LineCount();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_LoadMarkup)->Apply(PageSizes)->Unit(benchmark::kMicrosecond);

void BM_Relayout_100KB(benchmark::State& state) {
    const std::string& page = HundredKilobytePage();
    auto view = MakeView();
    view->LoadMarkup(page.data(), static_cast<int>(page.size()));
    const int extra = view->width() - view->viewport()->width();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        view->resize((narrow ? NarrowerWidth : ClientWidth) + extra, ClientHeight);
    }
    state.counters["lines"] = view->Layout().LineCount();
}
BENCHMARK(BM_Relayout_100KB)->Unit(benchmark::kMicrosecond);

// 100 KB pages in Russian and in Japanese, each beside Qt's rich-text engine
// on the same text below.
const std::string& RussianPage() {
    static const std::string page = MakeRussianMarkup(100u << 10);
    return page;
}

const std::string& JapanesePage() {
    static const std::string page = MakeJapaneseMarkup(100u << 10);
    return page;
}

void LoadScriptPage(benchmark::State& state, const std::string& page) {
    auto view = MakeView();
    for (auto _ : state)
        view->LoadMarkup(page.data(), static_cast<int>(page.size()));
    state.counters["lines"] = view->Layout().LineCount();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_LoadMarkup_Russian_100KB(benchmark::State& state) {
    LoadScriptPage(state, RussianPage());
}
BENCHMARK(BM_LoadMarkup_Russian_100KB)->Unit(benchmark::kMicrosecond);

void BM_LoadMarkup_Japanese_100KB(benchmark::State& state) {
    LoadScriptPage(state, JapanesePage());
}
BENCHMARK(BM_LoadMarkup_Japanese_100KB)->Unit(benchmark::kMicrosecond);

QFont DocumentFont() {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(16);
    return font;
}

// Forces the whole document to be laid out, not just what a screen shows.
int LayOutFully(QTextDocument& document) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const QRectF last = layout->blockBoundingRect(document.lastBlock());
    benchmark::DoNotOptimize(last);
    return static_cast<int>(layout->documentSize().height());
}

// Sets the reference up as the page view lays out: same font, margins and
// width; returns the laid-out height.
int LoadReference(QTextDocument& document, const QString& html) {
    document.setDefaultFont(DocumentFont());
    document.setDocumentMargin(20);
    document.setHtml(html);
    document.setTextWidth(ClientWidth);
    return LayOutFully(document);
}

void BM_QTextDocument_Load(benchmark::State& state) {
    const std::string& page = SamplePage(state.range(0));
    const QString html = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    int height = 0;
    for (auto _ : state) {
        QTextDocument document;
        height = LoadReference(document, html);
    }
    state.counters["height"] = height;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_QTextDocument_Load)->Apply(PageSizes)->Unit(benchmark::kMicrosecond);

void LoadScriptReference(benchmark::State& state, const std::string& page) {
    const QString html = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    int height = 0;
    for (auto _ : state) {
        QTextDocument document;
        height = LoadReference(document, html);
    }
    state.counters["height"] = height;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_QTextDocument_Load_Russian_100KB(benchmark::State& state) {
    LoadScriptReference(state, RussianPage());
}
BENCHMARK(BM_QTextDocument_Load_Russian_100KB)->Unit(benchmark::kMicrosecond);

void BM_QTextDocument_Load_Japanese_100KB(benchmark::State& state) {
    LoadScriptReference(state, JapanesePage());
}
BENCHMARK(BM_QTextDocument_Load_Japanese_100KB)->Unit(benchmark::kMicrosecond);

void BM_QTextDocument_Relayout_100KB(benchmark::State& state) {
    const std::string& page = HundredKilobytePage();
    QTextDocument document;
    LoadReference(document, QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        document.setTextWidth(narrow ? NarrowerWidth : ClientWidth);
        benchmark::DoNotOptimize(LayOutFully(document));
    }
}
BENCHMARK(BM_QTextDocument_Relayout_100KB)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// One full paint of the client area: only the visible lines are drawn, so the
// cost follows the window, not the page.
void BM_Paint_100KB(benchmark::State& state) {
    const std::string& page = HundredKilobytePage();
    auto view = MakeView();
    view->LoadMarkup(page.data(), static_cast<int>(page.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(view->viewport()->grab());
}
BENCHMARK(BM_Paint_100KB)->Unit(benchmark::kMicrosecond);

// Reference: Qt's rich-text engine drawing the same page, clipped to the
// same client area.
void BM_QTextDocument_Paint_100KB(benchmark::State& state) {
    const std::string& page = HundredKilobytePage();
    QTextDocument document;
    LoadReference(document, QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
    QImage image(ClientWidth, ClientHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        document.drawContents(&painter, QRectF(0, 0, ClientWidth, ClientHeight));
    }
}
BENCHMARK(BM_QTextDocument_Paint_100KB)->Unit(benchmark::kMicrosecond);

} // namespace
