// The longest frame of the game while the cross-promotion manager fetches a
// feed that the server sends compressed: a few kilobytes that decode to a
// gigabyte (brotli, zstd) or 64 MiB (gzip). Goal: the worst frame under a
// millisecond of the main thread's time, as for any other feed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/app.h"
#include "game/promo/ias_manager.h"
#include "platform/engine/engine.h"
#include "platform/net/downloader.h"
#include "tests/support/http_test_server.h"

namespace {

double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_CompressedFeed_WorstFrame(benchmark::State& state) {
    static const char* const kEncodings[] = {"br", "zstd", "gzip"};
    static const char* const kFiles[] = {"bomb.br", "bomb.zst", "bomb.gz"};
    const auto which = static_cast<std::size_t>(state.range(0));
    const std::string body =
        slurp(std::string(BRISKLANE_SOURCE_DIR) + "/tests/platform/net/bombs/" + kFiles[which]);
    if (body.empty()) {
        state.SkipWithError("the bomb files are missing");
        return;
    }
    bl::test::HttpTestServer server;
    bl::test::CannedResponse r = bl::test::CannedResponse::ok(body, "application/json");
    r.headers.emplace_back("Content-Encoding", kEncodings[which]);
    server.serve("/ad/1.json", r);
    const std::string url = server.url("/ad/1.json");
    double worst_ms = 0;
    for (auto _ : state) {
        app::App app(app::AppOptions{});
        app.engine().log().set_echo(false);
        app.engine().register_scene("BombBench", [url] {
            bl::SceneBuilder b("BombBench");
            b.object("IAS_Manager").add("IAS_Manager").set("IAS_AdURL", url).set("IAS_AdURL_Backscreen", url);
            return std::move(b).build();
        });
        app.start("BombBench");
        auto* downloader = app.engine().service<bl::Downloader>();
        // Both fetches of the feed end (refused or failed); a few frames more.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int after = 0;
        while (std::chrono::steady_clock::now() < deadline && after < 10) {
            const double start = thread_ms();
            app.engine().run_frame(1.0 / 60);
            worst_ms = std::max(worst_ms, thread_ms() - start);
            if (downloader && downloader->pending() == 0) ++after;
        }
    }
    state.counters["worst_frame_ms"] = worst_ms;
}
BENCHMARK(BM_CompressedFeed_WorstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"encoding"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
