// Many small GETs against the loopback test server: through the request
// layer, and with a bare client loop on one reused handle, in one run; the
// layer's overhead is the ratio printed at the end. The connection counters
// show that a burst of requests shares one kept-alive TCP connection.
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "net/TextBodyReader.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <curl/curl.h>
#include <future>
#include <map>
#include <string>

namespace {

const std::string kReplyBody(200, 'p'); // about a short reply line

LoopbackHttpServer& StartServer(std::unique_ptr<LoopbackHttpServer>& holder) {
    holder = std::make_unique<LoopbackHttpServer>();
    ScriptedReply reply;
    reply.body = kReplyBody;
    holder->SetDefaultReply(reply);
    return *holder;
}

// Points the session at the server; false, with the benchmark skipped, when
// the layer cannot connect.
bool ConnectLayerTo(const LoopbackHttpServer& server, benchmark::State& state) {
    Session().serverHost = server.HostAndPort();
    if (ConnectToServer() != 0) {
        state.SkipWithError("connect failed");
        return false;
    }
    return true;
}

void SendServerRequestLoop(benchmark::State& state) {
    std::unique_ptr<LoopbackHttpServer> holder;
    LoopbackHttpServer& server = StartServer(holder);
    if (!ConnectLayerTo(server, state)) {
        return;
    }
    const std::string url = FormatGetPageUrl(1, 1);
    for (auto _ : state) {
        ServerRequest request;
        request.url = url;
        request.bodyKind = BodyText;
        if (SendServerRequest(&request) != RequestOk) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(request.body);
    }
    DisconnectFromServer();
    state.SetItemsProcessed(state.iterations());
    state.counters["tcp_connections"] = static_cast<double>(server.ConnectionsAccepted());
}

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

void BareClientLoop(benchmark::State& state) {
    std::unique_ptr<LoopbackHttpServer> holder;
    LoopbackHttpServer& server = StartServer(holder);
    CURL* handle = curl_easy_init();
    const std::string url = "http://" + server.HostAndPort() + FormatGetPageUrl(1, 1);
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(handle) != CURLE_OK) {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::DoNotOptimize(body.data());
    }
    curl_easy_cleanup(handle);
    state.SetItemsProcessed(state.iterations());
    state.counters["tcp_connections"] = static_cast<double>(server.ConnectionsAccepted());
}

// A record that says when the layer has finished with it.
struct TimedRequest : ServerRequest {
    std::promise<void> done;
    ~TimedRequest() override { done.set_value(); }
};

// Requests one after another, each on a worker thread of its own, as the
// panes start them: the pool hands the kept-alive connection from thread
// to thread.
void WorkerThreadBurst(benchmark::State& state) {
    std::unique_ptr<LoopbackHttpServer> holder;
    LoopbackHttpServer& server = StartServer(holder);
    if (!ConnectLayerTo(server, state)) {
        return;
    }
    const std::string url = FormatGetPageUrl(1, 1);
    for (auto _ : state) {
        auto* request = new TimedRequest();
        request->url = url;
        request->bodyKind = BodyText;
        std::future<void> done = request->done.get_future();
        if (!StartServerRequestThread(request)) {
            delete request;
            state.SkipWithError("no thread");
            break;
        }
        done.wait();
    }
    DisconnectFromServer();
    state.SetItemsProcessed(state.iterations());
    state.counters["tcp_connections"] = static_cast<double>(server.ConnectionsAccepted());
}

// A text reply read into its buffer as the transfer delivers it, in pieces
// of 16 KiB: the buffer grows by 1 KiB a read and copies what it holds, so
// the time grows with the square of the size. What a reply at the text limit
// (2 MiB) costs the thread that reads it, against one of twice that. The
// first read of a size in a process costs the most (the allocator maps each
// larger buffer afresh), so look at the first repetition as well as the
// median.
void TextBodyRead(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string body(size, 't');
    constexpr std::size_t kPiece = 16 * 1024;
    for (auto _ : state) {
        ServerRequest request;
        request.bodyKind = BodyText;
        TextBodyReader reader(request, [] { return false; });
        bool read = reader.Start();
        for (std::size_t at = 0; read && at < size; at += kPiece) {
            const std::size_t length = std::min(kPiece, size - at);
            read =
                reader.Consume({reinterpret_cast<const std::uint8_t*>(body.data() + at), length});
        }
        if (!read || !reader.Finish(true)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(request.body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(TextBodyRead)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(SendServerRequestLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareClientLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WorkerThreadBurst)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints as usual (without colours, so logs stay readable) and keeps each
// benchmark's time per request: the median when repeated.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && !run.error_occurred) {
                timePerRequest[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> timePerRequest;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto layer = reporter.timePerRequest.find("SendServerRequestLoop");
    const auto bare = reporter.timePerRequest.find("BareClientLoop");
    if (layer != reporter.timePerRequest.end() && bare != reporter.timePerRequest.end() &&
        bare->second > 0) {
        std::printf("SendServerRequest / bare client time per request: %.2f\n",
                    layer->second / bare->second);
    }
    return 0;
}
