// The tokenizer against the least any reader of the page must do: look at
// every byte once.
#include "SampleMarkup.h"
#include "page/CHTMLTokenizer.h"

#include <benchmark/benchmark.h>

namespace {

const std::string& FiveMegabytePage() {
    static const std::string page = MakeSampleMarkup(5u << 20);
    return page;
}

void BM_Tokenizer_5MB(benchmark::State& state) {
    const std::string& page = FiveMegabytePage();
    for (auto _ : state) {
        CHTMLTokenizer tokenizer;
        tokenizer.Reset();
        tokenizer.SetInput(page.data(), static_cast<unsigned>(page.size()));
        HTMLToken token;
        long tokens = 0;
        while (tokenizer.NextToken(token) != TokenEnd)
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Tokenizer_5MB)->Unit(benchmark::kMillisecond);

// One byte at a time, as a reader of the markup steps through it: the
// Release build would otherwise turn this loop into a vector count of '<',
// which is a different reference from the one the tokenizer is held to.
#if defined(__clang__)
#define ULK_ONE_BYTE_AT_A_TIME
#elif defined(__GNUC__)
#define ULK_ONE_BYTE_AT_A_TIME __attribute__((optimize("no-tree-vectorize")))
#else
#define ULK_ONE_BYTE_AT_A_TIME
#endif

ULK_ONE_BYTE_AT_A_TIME long CountTagOpeners(const std::string& page) {
    long opens = 0;
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable)
#endif
    for (const char c : page)
        opens += c == '<';
    return opens;
}

// Reference: counts the tag openers, touching each byte once.
void BM_ByteScan_5MB(benchmark::State& state) {
    const std::string& page = FiveMegabytePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountTagOpeners(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ByteScan_5MB)->Unit(benchmark::kMillisecond);

} // namespace
