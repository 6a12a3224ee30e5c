// A best time and its best run are one: the time counts in the store only
// once the run (replay, ghost and time) is on disk, and a start after a kill
// between the two takes the time back from the run.
#include "game/level/replay_desk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "game/state/pref_keys.h"
#include "platform/prefs/pref_store.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

game::Replay finished_run(game::ReplayCourse::Kind kind, int level, int steps) {
    game::Replay r;
    r.game = "0.1.0";
    r.course.kind = kind;
    r.course.level = level;
    r.layout = "0123456789abcdef";
    game::StepInput go;
    go.accelerate = true;
    for (int i = 0; i < steps; ++i) r.add_step(go);
    r.result.finished = true;
    r.result.step = r.steps();
    return r;
}

std::shared_ptr<bl::FileShelf> replays_in(const fs::path& folder) {
    bl::FileShelf::Options o;
    o.preload = {".best.replay", ".best.ghost", ".best.time"};
    auto shelf = std::make_shared<bl::FileShelf>(folder, o);
    shelf->wait_ready();
    return shelf;
}

TEST(ReplayDesk, ABestTimeCountsOnceItsRunIsOnDisk) {
    bl::test::TempDir tmp;
    auto prefs = bl::PrefStore::in_memory();
    const game::Replay run = finished_run(game::ReplayCourse::Kind::GT, 3, 60);
    const std::string key = game::keys::best_time(true, 3);
    {
        auto shelf = replays_in(tmp.path() / "replays");
        game::ReplayDesk desk(shelf, prefs.get());
        desk.keep_best(run.course, 1000, game::format_replay(run), "ghost");
        EXPECT_EQ(desk.best(key), 1000) << "told at once";
        EXPECT_FALSE(prefs->has(key)) << "counted before its run is on disk";
        shelf->flush();
        desk.settle();
        EXPECT_EQ(prefs->get_int(key), 1000);
        // A slower run waiting on its files is no better than the record.
        desk.keep_best(run.course, 1500, "slower", "ghost");
        EXPECT_EQ(desk.best(key), 1000);
    }
    EXPECT_EQ(prefs->get_int(key), 1000) << "the slower run never beats it";
    for (const char* name : {"gt-04.best.replay", "gt-04.best.ghost", "gt-04.best.time"})
        EXPECT_TRUE(fs::exists(tmp.path() / "replays" / name)) << name;

    // A folder that cannot be written loses the run, not the record.
    std::ofstream(tmp.path() / "blocked") << "a file where the folder should be";
    auto lost = bl::PrefStore::in_memory();
    {
        auto shelf = replays_in(tmp.path() / "blocked");
        game::ReplayDesk desk(shelf, lost.get());
        desk.keep_best(run.course, 900, game::format_replay(run), "ghost");
    }
    EXPECT_EQ(lost->get_int(key), 900);
}

TEST(ReplayDesk, AStartTakesBackTheTimeOfABestRunTheStoreLacks) {
    bl::test::TempDir tmp;
    const fs::path folder = tmp.path() / "replays";
    fs::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    // Killed after the run was written, before the store had its time.
    write("gt-02.best.replay", game::format_replay(finished_run(game::ReplayCourse::Kind::GT, 1, 90)));
    write("gt-02.best.time", "1500\n");
    // The store has a better time already: it stays.
    write("mr-01.best.replay", game::format_replay(finished_run(game::ReplayCourse::Kind::MR, 0, 90)));
    write("mr-01.best.time", "1500\n");
    // A friend's best run, copied in alone, is a ghost to race, not a record.
    write("gt-05.best.replay", game::format_replay(finished_run(game::ReplayCourse::Kind::GT, 4, 60)));
    // A time beside a run of another level, and one that is no time.
    write("gt-07.best.replay", game::format_replay(finished_run(game::ReplayCourse::Kind::GT, 3, 60)));
    write("gt-07.best.time", "800\n");
    write("gt-08.best.replay", game::format_replay(finished_run(game::ReplayCourse::Kind::GT, 7, 60)));
    write("gt-08.best.time", "12 seconds\n");

    auto prefs = bl::PrefStore::in_memory();
    prefs->set_int(game::keys::best_time(false, 0), 1200);
    game::ReplayDesk desk(replays_in(folder), prefs.get());
    const std::vector<std::string> lines = desk.settle();
    EXPECT_EQ(prefs->get_int(game::keys::best_time(true, 1)), 1500);
    EXPECT_EQ(prefs->get_int(game::keys::best_time(false, 0)), 1200);
    EXPECT_FALSE(prefs->has(game::keys::best_time(true, 4)));
    EXPECT_FALSE(prefs->has(game::keys::best_time(true, 3)));
    EXPECT_FALSE(prefs->has(game::keys::best_time(true, 6)));
    EXPECT_FALSE(prefs->has(game::keys::best_time(true, 7)));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"the best time of GT level 2 is taken back from its best run"}));
    EXPECT_TRUE(desk.settle().empty()) << "once a start";
}

}  // namespace
