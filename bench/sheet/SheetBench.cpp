// The contents tree and the index list of a large book, each beside the
// bare parse of the same reply, so the cost of the widgets shows on its own;
// and the longest time the interface thread is held, without a turn of the
// event loop, by a hostile reply of a million rows.
// Run with QT_QPA_PLATFORM=offscreen (main sets it).

#include "sheet/ContentsCache.h"
#include "sheet/ContentsReader.h"
#include "sheet/ContentsTree.h"
#include "sheet/IndexList.h"
#include "sheet/IndexReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kEntries = 5000;
constexpr int kHostileRows = 1000000;

// A contents reply of count entries four levels deep, in reply order
// (every entry after its parent): parts of 5 chapters of 5 sections of 9
// passages, as many parts as it takes.
std::string LargeContentsReply(int count) {
    std::string reply;
    int nextId = 1;
    int page = 1;
    const auto add = [&](int parent, const std::string& title) {
        const int id = nextId++;
        reply += std::to_string(id) + '\t' + std::to_string(parent) + '\t' + title + '\t' +
                 std::to_string(page++) + "\r\n";
        return id;
    };
    for (int part = 1; nextId <= count; ++part) {
        const int partId = add(0, "Part " + std::to_string(part) + ". The coast and its lights");
        for (int chapter = 1; chapter <= 5 && nextId <= count; ++chapter) {
            const int chapterId =
                add(partId, "Chapter " + std::to_string(chapter) + " of the tides");
            for (int section = 1; section <= 5 && nextId <= count; ++section) {
                const int sectionId = add(chapterId, "Section " + std::to_string(section));
                for (int passage = 1; passage <= 9 && nextId <= count; ++passage) {
                    add(sectionId, "A passage about the keeper's day, " + std::to_string(passage));
                }
            }
        }
    }
    return reply;
}

// count index rows of four fields, words in no order (a lookup of many
// words, or a word of many rows, lands unsorted).
std::string LargeIndexReply(int count) {
    std::string reply;
    std::uint32_t state = 12345;
    for (int row = 0; row < count; ++row) {
        state = state * 1103515245u + 12345u;
        std::string word;
        for (int letter = 0; letter < 7; ++letter) {
            word += static_cast<char>('a' + (state >> (letter * 4)) % 26);
        }
        reply += word + '\t' + std::to_string(row % 400) + "\tChapter " + std::to_string(row % 20) +
                 "\tthe " + word + " by the lighthouse stair\n";
    }
    return reply;
}

const std::string& ContentsReply() {
    static const std::string reply = LargeContentsReply(kEntries);
    return reply;
}

const std::string& IndexReply() {
    static const std::string reply = LargeIndexReply(kEntries);
    return reply;
}

// Turns the event loop until the fill is done, as the window would.
void RunToEnd(const PiecewiseFill& fill) {
    while (fill.Filling()) {
        QCoreApplication::processEvents();
    }
}

// The start of a fill, then every turn of the event loop until it is done:
// the longest of them is the longest the window does not answer.
struct Stretches {
    double start = 0;   // ms
    double longest = 0; // ms
    int turns = 0;

    // The worst of the runs so far.
    void Keep(const Stretches& run) {
        start = std::max(start, run.start);
        longest = std::max(longest, run.longest);
        turns = run.turns;
    }
    void Report(benchmark::State& state) const {
        state.counters["start_ms"] = start;
        state.counters["longest_ms"] = longest;
        state.counters["turns"] = turns;
    }
};
template <typename Start> Stretches MeasureStretches(const PiecewiseFill& fill, Start start) {
    Stretches stretches;
    QElapsedTimer clock;
    clock.start();
    start();
    stretches.start = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    stretches.longest = stretches.start;
    while (fill.Filling()) {
        clock.restart();
        QCoreApplication::processEvents();
        stretches.longest =
            std::max(stretches.longest, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        ++stretches.turns;
    }
    return stretches;
}

void BM_ContentsParse(benchmark::State& state) {
    for (auto _ : state) {
        ContentsReader reader(ContentsReply());
        ContentsEntry entry;
        int entries = 0;
        while (reader.ReadContentsLine(entry)) {
            ++entries;
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ContentsParse)->Unit(benchmark::kMillisecond);

// The first opening for a book: the reply is read into the cache and the
// tree is built from it, to the last piece. shown: into a tree on the
// screen, painted once.
void BuildContentsTreeBench(benchmark::State& state, bool fromCache, bool shown) {
    const ContentsImages images = LoadContentsImages();
    ContentsCache cache;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->setHeaderHidden(true);
        tree->resize(300, 400);
        if (shown) {
            tree->show();
        }
        if (!fromCache) {
            cache.StartBook(0);
        }
        auto* fill = new ContentsTreeFill(*tree, images);
        state.ResumeTiming();
        if (!cache.HoldsBook(1)) {
            ReadContentsReply(ContentsReply(), 1, cache);
        }
        fill->Start(cache);
        tree->topLevelItem(0)->setExpanded(true);
        RunToEnd(*fill);
        if (shown) {
            benchmark::DoNotOptimize(tree->grab());
        }
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK_CAPTURE(BuildContentsTreeBench, BuildContentsTree, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildContentsTreeBench, BuildContentsTreeFromCache, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildContentsTreeBench, BuildContentsTreeShownAndPainted, false, true)
    ->Unit(benchmark::kMillisecond);

void BM_IndexParse(benchmark::State& state) {
    for (auto _ : state) {
        IndexReader reader(IndexReply());
        IndexRow row;
        int rows = 0;
        while (reader.ReadIndexRow(row)) {
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_IndexParse)->Unit(benchmark::kMillisecond);

// Replies made to cost the readers the most: a megabyte of white space and
// separators, where every number read skips the white space that follows
// it, and index rows that end at TABs because no LF follows anywhere. Each
// stays one pass over the reply.
void BM_ContentsParseOfSeparatorsOnly(benchmark::State& state) {
    std::string reply;
    for (int i = 0; i < 1 << 18; ++i) {
        reply += "\t\t\t\n";
    }
    for (auto _ : state) {
        ContentsReader reader(reply);
        ContentsEntry entry;
        int entries = 0;
        while (reader.ReadContentsLine(entry)) {
            ++entries;
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_ContentsParseOfSeparatorsOnly)->Unit(benchmark::kMillisecond);

void BM_IndexParseWithoutLineEnds(benchmark::State& state) {
    std::string reply;
    for (int i = 0; i < 1 << 16; ++i) {
        reply += "word\t1\tchap\tcontext\t";
    }
    for (auto _ : state) {
        IndexReader reader(reply);
        IndexRow row;
        int rows = 0;
        while (reader.ReadIndexRow(row)) {
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_IndexParseWithoutLineEnds)->Unit(benchmark::kMillisecond);

// The index list filled with every row, each put in its place by word, to
// the last piece.
void FillIndexListBench(benchmark::State& state, bool shown) {
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<QTreeWidget>();
        SetUpIndexList(*list);
        list->resize(450, 300);
        if (shown) {
            list->show();
        }
        auto* fill = new IndexListFill(*list);
        state.ResumeTiming();
        fill->Add(ReadIndexText(IndexReply()).rows);
        RunToEnd(*fill);
        if (shown) {
            benchmark::DoNotOptimize(list->grab());
        }
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK_CAPTURE(FillIndexListBench, FillIndexList, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FillIndexListBench, FillIndexListShownAndPainted, true)
    ->Unit(benchmark::kMillisecond);

// A contents reply and an index reply of a million rows, each into a widget
// on the screen: the longest the interface thread goes without a turn of
// the event loop (longest_ms: the start, or one turn with its piece, layout
// and painting; start_ms: the start, reading the reply and the first piece),
// each the worst of the runs, and in how many turns the fill ends. The time
// is all of it.
void BM_InterfaceBlockedByContents(benchmark::State& state) {
    const std::string reply = LargeContentsReply(kHostileRows);
    const ContentsImages images = LoadContentsImages();
    ContentsCache cache;
    Stretches stretches;
    for (auto _ : state) {
        auto tree = std::make_unique<QTreeWidget>();
        tree->setHeaderHidden(true);
        tree->resize(300, 400);
        tree->show();
        auto* fill = new ContentsTreeFill(*tree, images);
        cache.StartBook(0);
        const Stretches run = MeasureStretches(*fill, [&] {
            ReadContentsReply(reply, 1, cache);
            fill->Start(cache);
            tree->topLevelItem(0)->setExpanded(true);
        });
        stretches.Keep(run);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    stretches.Report(state);
}
BENCHMARK(BM_InterfaceBlockedByContents)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InterfaceBlockedByIndex(benchmark::State& state) {
    const std::string reply = LargeIndexReply(kHostileRows);
    Stretches stretches;
    for (auto _ : state) {
        auto list = std::make_unique<QTreeWidget>();
        SetUpIndexList(*list);
        list->resize(450, 300);
        list->show();
        auto* fill = new IndexListFill(*list);
        const Stretches run =
            MeasureStretches(*fill, [&] { fill->Add(ReadIndexText(reply).rows); });
        stretches.Keep(run);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    stretches.Report(state);
}
BENCHMARK(BM_InterfaceBlockedByIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
