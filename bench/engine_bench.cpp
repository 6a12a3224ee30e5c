/*
 * Times the engine's own overhead: running a frame over many components, resuming a waiting
 * routine, and starting one. Two tiny component classes supply the work, and each benchmark builds
 * its own engine on one shared registry and a fresh in-memory store. Setup stays outside the timed
 * loops.
 */
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/platform_classes.h"
#include "platform/prefs/pref_store.h"

namespace {

class Ticker final : public bl::Component {
public:
    int n = 0;
    void Update() override { ++n; }
    static void describe(bl::ClassBuilder<Ticker>& c) { c.field("n", &Ticker::n); }
};

class Sleeper final : public bl::Component {
public:
    long resumed = 0;
    bl::Routine loop() {
        // Never returns, so a single start lasts for however many frames the benchmark runs.
        for (;;) {
            co_await bl::next_frame();
            ++resumed;
        }
    }
    static void describe(bl::ClassBuilder<Sleeper>&) {}
};

const bl::Registry& bench_registry() {
    static const bl::Registry r = [] {
        bl::Registry reg;
        bl::register_platform_classes(reg);
        reg.add<Ticker>("Ticker");
        reg.add<Sleeper>("Sleeper");
        return reg;
    }();
    return r;
}

// Goal: 5 ns or less per component with an empty frame step.
void BM_FrameOf1000Components(benchmark::State& state) {
    // Declared before the engine, which is handed a reference to it, so it is destroyed after the
    // engine.
    auto prefs = bl::PrefStore::in_memory();
    bl::Engine engine(bench_registry(), *prefs);
    engine.log().set_echo(false);
    engine.register_scene("Bench", [] {
        bl::SceneBuilder b("Bench");
        for (int i = 0; i < 1000; ++i) b.object("T" + std::to_string(i)).add("Ticker");
        return std::move(b).build();
    });
    engine.load_scene("Bench");
    for (auto _ : state) engine.run_frame(1.0 / 60);
    // The 1000 must match the object count in the scene above, or the rate per component comes out
    // wrong.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000Components);

// One timed sequence waiting a frame and being resumed, per frame.
void BM_RoutineWaitAndResume(benchmark::State& state) {
    auto prefs = bl::PrefStore::in_memory();
    bl::Engine engine(bench_registry(), *prefs);
    auto& o = engine.create_object("S");
    auto& s = o.add_component<Sleeper>();
    s.start_routine(s.loop());
    for (auto _ : state) engine.run_frame(1.0 / 60);
    benchmark::DoNotOptimize(s.resumed);
}
BENCHMARK(BM_RoutineWaitAndResume);

// Starting a sequence that runs to its first wait.
void BM_RoutineStart(benchmark::State& state) {
    auto prefs = bl::PrefStore::in_memory();
    bl::Engine engine(bench_registry(), *prefs);
    auto& o = engine.create_object("S");
    auto& s = o.add_component<Sleeper>();
    for (auto _ : state) {
        s.start_routine(s.loop());
        // Keeps suspended routines from piling up across iterations; the measured time therefore
        // covers a start and a stop.
        s.stop_routines();
    }
}
BENCHMARK(BM_RoutineStart);

}  // namespace
