#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

#include "app/core/app.h"
#include "app/sim/console.h"
#include "platform/input/driving_input.h"
#include "platform/physics/physics_world.h"
#include "scenes/courses.h"
#include "scenes/level_courses.h"
#include "tests/support/shipped_courses.h"

namespace {

using scenes::CourseMode;

/// The level with the most pieces for the physics world: the busiest one.
std::pair<CourseMode, int> busiest_level() {
    std::pair<CourseMode, int> best{CourseMode::GT, 0};
    std::size_t most = 0;
    const auto shipped = bl::test::shipped_courses();
    for (CourseMode m : {CourseMode::GT, CourseMode::MR})
        for (int i = 0; i < scenes::kLevelsPerMode; ++i) {
            std::size_t n = scenes::layout_course(shipped->level(m, i)).items.size();
            if (n > most) most = n, best = {m, i};
        }
    return best;
}

void start_level(app::App& a, CourseMode mode, int index) {
    auto& p = a.prefs();
    const bool gt = mode == CourseMode::GT;
    p.set_int("GTMODE", gt ? 1 : 0);
    p.set_int("MRMODE", gt ? 0 : 1);
    p.set_int(gt ? "CurrentGTLevel" : "CurrentMRLevel", index);
    p.set_int("CarID", 0);
    a.start("GamePlay");
}

// Goal: one fixed step (1/60 s) of the busiest level under 1 ms on one core,
// with the player car driving and every prop of the level in the world.
void BM_PhysicsStepBusiestLevel(benchmark::State& state) {
    auto [mode, index] = busiest_level();
    app::App a(app::AppOptions{});
    a.engine().log().set_echo(false);
    start_level(a, mode, index);
    for (int i = 0; i < 420; ++i) a.engine().run_frame(1.0 / 60);  // the countdown
    auto* world = a.engine().service<bl::PhysicsWorld>();
    auto* input = a.engine().service<bl::DrivingInput>();
    input->accelerate = true;
    bl::SceneObject* car = a.engine().find_with_tag("Player");
    const bl::Vec3 start = car->transform().position();
    const bl::Quat facing = car->transform().rotation();
    long n = 0;
    for (auto _ : state) {
        world->step(bl::PhysicsWorld::kFixedStep);
        if (++n % 240 == 0) {  // back to the start now and then, so that it stays on the course
            state.PauseTiming();
            car->transform().set_pose(start, facing);
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = static_cast<double>(world->object_count());
    state.SetLabel(scenes::level_name(mode, index));
}
BENCHMARK(BM_PhysicsStepBusiestLevel)->Unit(benchmark::kMicrosecond);

// Goal: a whole autopilot run of a level, countdown included, at least 200
// times faster than real time headless (counter "x_realtime").
void BM_AutopilotRunOfALevel(benchmark::State& state) {
    double game = 0, wall = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        sim::Console c(app::AppOptions{}, out, err);
        std::istringstream in(
            "pref GTMODE 1\npref MRMODE 0\npref CurrentGTLevel 0\npref CarID 0\npref Controls 2\n"
            "start GamePlay\nframes 1 0.05\ndrive\nexpect driven == finish\n");
        auto t0 = std::chrono::steady_clock::now();
        int status = c.run(in);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game += c.engine().time();
        if (status != 0) state.SkipWithError("the autopilot did not finish GT_0");
    }
    state.counters["x_realtime"] = wall > 0 ? game / wall : 0;
    state.counters["game_s"] = benchmark::Counter(game, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutopilotRunOfALevel)->Unit(benchmark::kMillisecond);

}  // namespace
