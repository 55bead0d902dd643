// Find's whole-word check on a page that a hostile book fills with matches
// that are never whole words: a letter with thousands of marks, and a run of
// Han characters with no blank. Every match is looked at; the time per page
// must grow with the page, not with the page times its matches.
#include "server/library/TextSearch.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void WholeWordAmongMarks(benchmark::State& state) {
    std::string page = "a";
    for (int i = 0; i < state.range(0); ++i)
        page += "\xCC\x81"; // U+0301, continuing the letter
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ulklibrary::ContainsText(page, "\xCC\x81\xCC\x81\xCC\x81", true, true));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(WholeWordAmongMarks)->Range(256, 4096)->Complexity();

void WholeWordInHanRun(benchmark::State& state) {
    std::string page;
    for (int i = 0; i < state.range(0); ++i)
        page += (i % 2) ? "\xE6\x96\x87" : "\xE5\xAD\x97";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ulklibrary::ContainsText(page, "\xE6\x96\x87\xE5\xAD\x97\xE6\x96\x87", true, true));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(WholeWordInHanRun)->Range(256, 4096)->Complexity();

} // namespace
