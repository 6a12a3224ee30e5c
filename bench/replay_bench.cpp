#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/sim/replay_check.h"
#include "game/level/replay.h"
#include "platform/io/content_hash.h"
#include "platform/io/file_shelf.h"
#include "scenes/courses.h"
#include "scenes/level_courses.h"
#include "tests/support/shipped_courses.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kMinute = 3600;  // steps

/// The controls of one step of a run: `analog` as a stick or the tilt
/// gives them (a new value every step), else as the buttons do.
game::StepInput controls_at(int step, bool analog) {
    game::StepInput in;
    in.accelerate = step % 400 < 360;
    in.brake = !in.accelerate && step % 400 > 380;
    const float weave = std::sin(static_cast<float>(step) * 0.02f);
    if (analog) {
        in.tilt = weave;
        in.wheel = weave;
    } else {
        in.left = weave < -0.5f;
        in.right = weave > 0.5f;
    }
    return in;
}

// Goal: the recording's work at a physics step is a few dozen nanoseconds at
// most, nothing measurable beside the step itself (a few microseconds, see
// BM_PhysicsStepBusiestLevel): the step's controls into the run-length
// encoded timeline, the car's pose onto the ghost's track. No disk work
// happens during a run.
void BM_RecordOneStep(benchmark::State& state) {
    const bool analog = state.range(0) != 0;
    game::Replay r;
    std::vector<game::GhostTrack::Pose> poses;
    r.timeline.reserve(kMinute);
    poses.reserve(kMinute + 1);
    int step = 0;
    for (auto _ : state) {
        if (step == kMinute) {
            state.PauseTiming();
            r.timeline.clear();
            poses.clear();
            step = 0;
            state.ResumeTiming();
        }
        r.add_step(controls_at(step, analog));
        poses.push_back({{static_cast<float>(step), 0.8f, 0}, {0, 0, 0, 1}});
        ++step;
    }
    benchmark::DoNotOptimize(poses.data());
    state.SetLabel(analog ? "stick or tilt: a new entry every step" : "buttons");
}
BENCHMARK(BM_RecordOneStep)->Arg(0)->Arg(1);

/// A minute of a run's record, as it stands at the finish.
game::Replay minute(bool analog) {
    game::Replay r;
    r.game = BRISKLANE_VERSION;
    r.layout = "0123456789abcdef";
    r.torque = 1100;
    for (int s = 0; s < kMinute; ++s) r.add_step(controls_at(s, analog));
    r.result.finished = true;
    r.result.step = kMinute;
    return r;
}

// Goal: under 2 ms, once a run, at the finish: the replay's text, the
// ghost's track and the hand-over of both to the replays folder's writer (a
// copy and a hash; the disk is the writer thread's business).
void BM_HandOverAMinuteAtTheFinish(benchmark::State& state) {
    const game::Replay r = minute(state.range(0) != 0);
    game::GhostTrack g;
    for (int s = 0; s <= kMinute; ++s) g.poses.push_back({{static_cast<float>(s), 0.8f, 0}, {0, 0, 0, 1}});
    bl::test::TempDir dir("brisklane-bench");
    bl::FileShelf shelf(dir.path() / "replays", {});
    for (auto _ : state) {
        const std::string text = game::format_replay(r);
        g.replay_hash = bl::ContentHash().bytes(text).value();
        shelf.put("gt-01.last.replay", text);
        shelf.put("gt-01.best.ghost", game::format_ghost(g));
        state.PauseTiming();
        shelf.flush();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "stick or tilt" : "buttons");
}
BENCHMARK(BM_HandOverAMinuteAtTheFinish)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Goal: well under a second to check a 60-second replay headless: the level
// built, its countdown, a minute of physics steps from the replay's controls.
void BM_CheckAMinuteReplay(benchmark::State& state) {
    auto shipped = bl::test::shipped_courses();
    game::Replay r = minute(true);
    r.course.kind = game::ReplayCourse::Kind::GT;
    r.course.level = 0;
    r.layout = scenes::layout_hash(scenes::layout_course(shipped->level(scenes::CourseMode::GT, 0)));
    r.result.finished = false;  // a minute of driving about, whatever it meets
    for (auto _ : state) {
        const sim::ReplayCheck c = sim::check_replay(r, nullptr, shipped);
        benchmark::DoNotOptimize(c.line.data());
    }
}
BENCHMARK(BM_CheckAMinuteReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
