// Re-anchoring 10,000 highlights in a new edition of a real book: the
// English live manual (Debian's live-manual-epub), each page of the new
// edition with a sentence added at its start; then 10,000 highlights of
// single short words on a page the new edition deleted, each word standing
// in it thousands of times with other words round it.
#include "server/annotations/HighlightAnchoring.h"
#include "server/books/BookImport.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string_view>

namespace {

using namespace ulklibrary;

constexpr const char* kBook = "/usr/share/doc/live-manual/epub/live-manual.en.epub";

// The book, or false with the benchmark skipped when it cannot be read.
bool ReadTheBook(benchmark::State& state, BookData& book) {
    ImportReport report;
    try {
        book = ReadBook(kBook, nullptr, report);
        return true;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return false;
    }
}

void ReanchorTenThousandHighlights(benchmark::State& state) {
    BookData book;
    if (!ReadTheBook(state, book))
        return;
    std::vector<VisibleTextMap> oldPages;
    std::vector<VisibleTextMap> newPages;
    for (const std::string& page : book.pages) {
        oldPages.push_back(MapVisibleText(page));
        newPages.push_back(MapVisibleText("<P>A sentence of the new edition. " + page));
    }
    // Highlights of two to six words at random places, as readers make them.
    std::mt19937 random(12);
    std::vector<AnchoredHighlight> highlights;
    while (highlights.size() < 10000) {
        const std::size_t page = 1 + random() % (oldPages.size() - 1);
        const std::string& text = oldPages[page].text;
        if (text.size() < 200)
            continue;
        std::size_t from = text.find(' ', random() % (text.size() - 100));
        std::size_t to = from;
        for (int words = 2 + static_cast<int>(random() % 5); words > 0 && to != std::string::npos;
             --words)
            to = text.find(' ', to + 1);
        if (from == std::string::npos || to == std::string::npos)
            continue;
        highlights.push_back({static_cast<int>(page), oldPages[page].ReaderOffset(from + 1),
                              oldPages[page].ReaderOffset(to)});
    }
    std::size_t placed = 0;
    for (auto _ : state) {
        const auto result = ReanchorHighlights(oldPages, newPages, highlights);
        placed = static_cast<std::size_t>(std::count_if(
            result.begin(), result.end(), [](const auto& one) { return one.has_value(); }));
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["placed"] = static_cast<double>(placed);
    state.counters["pages"] = static_cast<double>(book.pages.size());
}

BENCHMARK(ReanchorTenThousandHighlights)->Unit(benchmark::kMillisecond);

void ReanchorShortWordsOfADeletedPage(benchmark::State& state) {
    BookData book;
    if (!ReadTheBook(state, book))
        return;
    std::vector<VisibleTextMap> newPages;
    for (const std::string& page : book.pages)
        newPages.push_back(MapVisibleText(page));
    // The old edition had one page more: a page's words in reverse order.
    std::vector<VisibleTextMap> oldPages = newPages;
    std::string reversed;
    {
        const std::string& text = newPages[newPages.size() / 2].text;
        std::size_t end = text.size();
        while (end > 0) {
            const std::size_t blank = text.rfind(' ', end - 1);
            const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
            const std::string_view word = std::string_view(text).substr(start, end - start);
            if (!word.empty() && word.find_first_of("<&") == std::string_view::npos)
                reversed.append(word).push_back(' ');
            end = blank == std::string::npos ? 0 : blank;
        }
    }
    oldPages.push_back(MapVisibleText("<P>" + reversed));
    const VisibleTextMap& deleted = oldPages.back();
    std::vector<AnchoredHighlight> words;
    for (const std::string word : {" the ", " a ", " of ", " to ", " is "})
        for (std::size_t found = deleted.text.find(word); found != std::string::npos;
             found = deleted.text.find(word, found + 1))
            words.push_back({static_cast<int>(oldPages.size() - 1), deleted.ReaderOffset(found + 1),
                             deleted.ReaderOffset(found + word.size() - 1)});
    if (words.empty()) {
        state.SkipWithError("no short word on the page");
        return;
    }
    std::vector<AnchoredHighlight> highlights;
    while (highlights.size() < 10000)
        highlights.push_back(words[highlights.size() % words.size()]);
    for (auto _ : state) {
        const auto result = ReanchorHighlights(oldPages, newPages, highlights);
        benchmark::DoNotOptimize(result.data());
    }
}

BENCHMARK(ReanchorShortWordsOfADeletedPage)->Unit(benchmark::kMillisecond);

} // namespace
