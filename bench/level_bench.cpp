#include <benchmark/benchmark.h>

#include <memory>

#include "game/level/game_manager.h"
#include "game/registry.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "scenes/level_courses.h"
#include "scenes/scenes.h"
#include "tests/support/shipped_courses.h"

namespace {

namespace keys = game::keys;

/// The level scene on a bare engine: the game's classes and scenes, an
/// in-memory store, no platform services (no physics, no ads).
struct LevelBench {
    std::unique_ptr<bl::PrefStore> prefs = bl::PrefStore::in_memory();
    scenes::LevelCourses courses{bl::test::shipped_courses()};
    bl::Engine engine{game::game_registry(), *prefs};
    explicit LevelBench(int gt_level) {
        engine.log().set_echo(false);
        scenes::register_game_scenes(engine, courses);
        prefs->set_int(keys::GTMODE, 1);
        prefs->set_int(keys::CurrentGTLevel, gt_level);
        prefs->set_int(keys::CarID, 4);
    }
};

// Goal: under 10 µs for one frame of the level's game logic (controller,
// clock, revive poll, props, car) with a middle level active and its clock running.
void BM_LevelFrame(benchmark::State& state) {
    LevelBench b(9);
    b.engine.load_scene("GamePlay");
    for (int i = 0; i < 370; ++i) b.engine.run_frame(1.0 / 60);  // past the countdown
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Starttime) {
        state.SkipWithError("the level clock did not start");
        return;
    }
    for (auto _ : state) {
        b.engine.run_frame(1.0 / 60);
        // Keep the clock running rather than failing the level.
        if (gm->seconds < 2) gm->seconds = 59;
    }
    benchmark::DoNotOptimize(gm->seconds);
}
BENCHMARK(BM_LevelFrame);

// Goal: under 20 ms for one load of "GamePlay" (every level and car created,
// the chosen ones started). The scene data is built once per engine, as in the game.
void BM_LevelSceneLoad(benchmark::State& state) {
    LevelBench b(9);
    b.engine.load_scene("GamePlay");
    for (auto _ : state) {
        b.engine.load_scene("GamePlay");
        benchmark::DoNotOptimize(GameManager::Instance.get());
    }
    state.SetLabel(std::to_string(b.engine.objects().size()) + " objects");
}
BENCHMARK(BM_LevelSceneLoad)->Unit(benchmark::kMillisecond);

// The first load also builds the scene data: the courses laid out from their pieces.
void BM_LevelSceneData(benchmark::State& state) {
    const scenes::LevelCourses courses{bl::test::shipped_courses()};
    for (auto _ : state) {
        bl::SceneData d = scenes::gameplay(courses);
        benchmark::DoNotOptimize(d.objects.data());
    }
}
BENCHMARK(BM_LevelSceneData)->Unit(benchmark::kMillisecond);

}  // namespace
