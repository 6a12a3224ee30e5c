// The longest frame of the game while the cross-promotion manager takes in a
// hostile feed: every pass over a feed, parsing included, must stay off the
// frame. Goal: the worst frame under a millisecond, whatever the feed holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "app/core/app.h"
#include "game/promo/ias_manager.h"
#include "platform/engine/engine.h"
#include "tests/support/http_test_server.h"

namespace {

double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string slot(const std::string& slotid, const std::string& adurl, const std::string& imgurl) {
    return "{\"slotid\":\"" + slotid + "\",\"adurl\":\"" + adurl + "\",\"imgurl\":\"" + imgurl + "\"}";
}

// Games that all differ, each with a link of 2 KB: the backscreen duplicate
// test compares every pair.
std::string long_unique_links() {
    std::string feed = "{\"slots\":[";
    for (int i = 0; i < 256; ++i) {
        if (i) feed += ",";
        feed += slot("s1" + std::to_string(i % 10),
                     "market://details?id=com.o.g" + std::to_string(i) + "&ref" + std::string(1990, 'x'),
                     "http://img.brisklane.invalid/g" + std::to_string(i) + ".png");
    }
    return feed + "]}";
}

// Twenty thousand sound entries: far more than are read, all parsed.
std::string many_entries() {
    std::string feed = "{\"slots\":[";
    for (int i = 0; i < 20000; ++i) {
        if (i) feed += ",";
        feed += slot("s1a", "m=g" + std::to_string(i), "i");  // the whole feed within its 1 MB
    }
    return feed + "]}";
}

void BM_PromoFeed_WorstFrame(benchmark::State& state) {
    const std::string text = state.range(0) == 0 ? long_unique_links()
                             : state.range(0) == 1
                                 ? many_entries()
                                 : std::string("{\"slots\":[") + slot("s1a", "m=g", "i") + "]}";
    bl::test::HttpTestServer server;
    server.serve("/ad/1.json", bl::test::CannedResponse::ok(text, "application/json"));
    const std::string url = server.url("/ad/1.json");
    double worst_ms = 0;
    for (auto _ : state) {
        app::App app(app::AppOptions{});
        app.engine().log().set_echo(false);
        app.engine().register_scene("PromoBench", [url] {
            bl::SceneBuilder b("PromoBench");
            b.object("IAS_Manager").add("IAS_Manager").set("IAS_AdURL", url).set("IAS_AdURL_Backscreen", url);
            return std::move(b).build();
        });
        app.start("PromoBench");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const auto* m = IAS_Manager::Instance.get();
            if ((m && m->Main_IASReady() && m->Backscreen_IASReady()) ||
                std::chrono::steady_clock::now() > deadline)
                break;
            // The main thread's own time: a frame the machine held up is no frame's cost.
            const double start = thread_ms();
            app.engine().run_frame(1.0 / 60);
            worst_ms = std::max(worst_ms, thread_ms() - start);
            fprintf(stderr, "frame %lld %.3f\n", (long long)app.engine().clock().frame, thread_ms() - start);
        }
    }
    state.counters["worst_frame_ms"] = worst_ms;
}
BENCHMARK(BM_PromoFeed_WorstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"feed"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
