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

// Reference: counts the tag openers, touching each byte once.
void BM_ByteScan_5MB(benchmark::State& state) {
    const std::string& page = FiveMegabytePage();
    for (auto _ : state) {
        long opens = 0;
        for (const char c : page)
            opens += c == '<';
        benchmark::DoNotOptimize(opens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ByteScan_5MB)->Unit(benchmark::kMillisecond);

} // namespace
