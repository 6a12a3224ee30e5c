// Two runs with the same controls on the same build are the same run, bit for
// bit: every level driven by the autopilot is recorded, and its replay played
// back in a fresh app finishes at the same step with the car in the same
// pose. Then the things a run meets besides the controls: a pause, a free
// respawn, a revive, the reset button, and frames longer than a step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/data_folder.h"
#include "app/core/replay_files.h"
#include "app/sim/console.h"
#include "app/sim/replay_check.h"
#include "game/ads/admob_manager.h"
#include "game/level/car_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level_replay.h"
#include "game/level/replay_desk.h"
#include "platform/input/driving_input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/courses.h"
#include "tests/support/all_levels.h"

namespace {

using scenes::CourseMode;

using bl::test::Level;

std::shared_ptr<const scenes::ShippedCourses> shipped() {
    static std::shared_ptr<const scenes::ShippedCourses> s = [] {
        std::string why;
        auto c = app::load_shipped_courses(why);
        EXPECT_TRUE(c) << why;
        return c;
    }();
    return s;
}

/// A console whose app reads the shipped courses once for all the tests.
struct Session {
    std::ostringstream out, err;
    sim::Console console;
    Session() : console(options(), out, err) {}
    static app::AppOptions options() {
        app::AppOptions o;
        o.courses = shipped();
        return o;
    }
    int lines(const std::string& text) {
        std::istringstream in(text);
        return console.run(in);
    }
    LevelReplay* replay() {
        GameManager* gm = GameManager::Instance.get();
        return gm ? gm->gameObject().get_component<LevelReplay>() : nullptr;
    }
    bl::DrivingInput& input() { return *console.engine().service<bl::DrivingInput>(); }
    void frames(long n) { console.run_frames(n); }
};

/// The recording of the run as its file holds it, read back.
game::Replay as_filed(const game::Replay& r) {
    game::ReplayRead read = game::parse_replay(game::format_replay(r));
    EXPECT_TRUE(read.replay) << read.error;
    return read.replay ? *read.replay : game::Replay{};
}

std::string level_lines(const Level& lv) {
    const bool gt = lv.mode == CourseMode::GT;
    return std::string("pref GTMODE ") + (gt ? "1" : "0") + "\npref MRMODE " + (gt ? "0" : "1") + "\npref " +
           (gt ? "CurrentGTLevel " : "CurrentMRLevel ") + std::to_string(lv.index) + "\npref CarID 0\n";
}

class EveryLevel : public testing::TestWithParam<Level> {};

TEST_P(EveryLevel, TheAutopilotsRunReplaysBitForBit) {
    Session run;
    ASSERT_EQ(run.lines(level_lines(GetParam()) + "pref Controls 2\nstart GamePlay\ndrive\n"), 0)
        << run.err.str();
    // Where the autopilot fails once, the car is put back and it drives on:
    // the run then holds a free respawn too.
    for (int again = 0; again < 2 && run.lines("expect driven == failed\n") == 0; ++again)
        ASSERT_EQ(run.lines("seconds 2.2\ndrive\n"), 0) << run.err.str();
    LevelReplay* rec = run.replay();
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(rec->crossed()) << run.out.str();
    const game::Replay replay = as_filed(rec->recording());
    ASSERT_TRUE(replay.result.finished);
    EXPECT_EQ(replay.result.step, rec->finish_step());
    const sim::ReplayCheck c = sim::check_replay(replay, nullptr, shipped());
    EXPECT_TRUE(c.same) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, testing::ValuesIn(bl::test::all_levels()),
                         bl::test::level_test_name);

TEST(ReplayDeterminism, PausesRespawnsRevivesAndResetsReplayTheSame) {
    // MR level 1: a raised road over a fall. Off the road twice, a revive,
    // a pause, the reset button, then the autopilot for a while; the run is
    // left before the finish.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("brisklane-determinism-" + std::to_string(::getpid()) + ".replay");
    Session run;
    ASSERT_EQ(run.lines(level_lines({CourseMode::MR, 0}) + "record " + file.string() +
                        "\nstart GamePlay\ndrive 7\n"),
              0)
        << run.err.str();
    LevelReplay* rec = run.replay();
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(rec->clock_started());
    // Full throttle, steering left after a moment, until the car has fallen.
    auto off_the_road = [&](const std::function<bool()>& fallen) {
        for (int i = 0; i < 900 && !fallen(); ++i) {
            run.input().clear();
            run.input().accelerate = true;
            run.input().left = i > 30;
            run.frames(1);
        }
        run.input().clear();
    };
    auto* cm = &*CarManager::Instance.get();
    off_the_road([&] { return cm->failedonce; });
    run.frames(150);  // the free respawn comes 2 s after the fall
    ASSERT_EQ(run.lines("expect log HAS \"First Failed\"\nexpect get CarManager.failedagain == true\n"), 0)
        << run.out.str();
    off_the_road([&] { return GameManager::Instance->FailedMenu->active_self(); });
    ASSERT_EQ(run.lines("expect get GameManager.FailedMenu == active\npref yescalled 1\nframes 2\n"
                        "expect log HAS \"They called it\"\ncall GameManager.PauseBtn\nframes 45\n"
                        "call GameManager.Resume\nframes 30\ncall GameManager.Carreset\nframes 90\ndrive 6\n"
                        "call GameManager.Garage\nframes 8\nexpect scene == MainMenu\n"),
              0)
        << run.out.str() << run.err.str();
    run.console.app().replays().shelf()->flush();
    app::ReplayLoad l = app::load_replay(file, *shipped(), nullptr, {});
    std::filesystem::remove(file);
    ASSERT_TRUE(l.replay) << l.error;
    const game::Replay& r = *l.replay;
    EXPECT_FALSE(r.result.finished);
    int revives = 0, resets = 0;
    for (const game::ReplayItem& it : r.timeline) {
        revives += it.kind == game::ReplayItem::Kind::Revive;
        resets += it.kind == game::ReplayItem::Kind::Reset;
    }
    EXPECT_EQ(revives, 1);
    EXPECT_EQ(resets, 1);
    const sim::ReplayCheck c = sim::check_replay(r, nullptr, shipped());
    EXPECT_TRUE(c.same) << c.line;
}

TEST(ReplayDeterminism, ARunOnARetryPlaysAsInAGameJustStarted) {
    // The world a retry drives in has seen a whole level before; its replay
    // is checked in a fresh game.
    for (const Level lv : {Level{CourseMode::GT, 9}, Level{CourseMode::MR, 11}}) {
        Session run;
        const std::string again =
            level_lines(lv) + "call GameManager.BtnRetry\nawait get GameManager.Starttime == false\n";
        // Frames of several steps, so that a step's place in its frame differs too.
        std::string lines = level_lines(lv);
        lines += "start GamePlay\nframes 1 0.07\ndrive\nexpect driven == finish\n";
        lines += again;
        lines += "drive\n";
        lines += again;
        lines += "drive\nexpect driven == finish\n";
        ASSERT_EQ(run.lines(lines), 0) << run.out.str();
        const game::Replay replay = as_filed(run.replay()->recording());
        const sim::ReplayCheck c = sim::check_replay(replay, nullptr, shipped());
        EXPECT_TRUE(c.same) << scenes::level_name(lv.mode, lv.index) << ": " << c.line;
    }
}

TEST(ReplayDeterminism, ACheckMadeInsideALiveGameLeavesThatGamesClassWideStateAlone) {
    Session run;
    ASSERT_EQ(run.lines(level_lines({CourseMode::GT, 0}) +
                        "pref Controls 2\nstart MainMenu\nframes 30\nload GamePlay\nframes 30\n"),
              0)
        << run.err.str();
    GameManager* gm = GameManager::Instance.get();
    AdmobManager* ads = AdmobManager::instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(bl::VehicleController::wheel_steering);
    AdmobManager::intersNo = 1;
    // Half a second of nothing pressed, with buttons, on the same level: the
    // check's own game sets every one of these its own way.
    game::Replay replay;
    for (int i = 0; i < 30; ++i) replay.add_step({});
    replay.result.step = 30;
    const sim::ReplayCheck c = sim::check_replay(replay, nullptr, shipped());
    EXPECT_TRUE(c.line.starts_with("differs at step 30: the car ends at")) << c.line;
    EXPECT_EQ(GameManager::Instance.get(), gm);
    EXPECT_EQ(AdmobManager::instance.get(), ads);
    EXPECT_EQ(AdmobManager::intersNo, 1);
    EXPECT_TRUE(bl::VehicleController::wheel_steering);
    ASSERT_EQ(run.lines("seconds 6\nexpect scene == GamePlay\nexpect get GameManager.Starttime == true\n"), 0)
        << run.out.str();
}

TEST(ReplayDeterminism, FramesLongerThanAStepReplayWithTheirOwnLength) {
    Session run;
    ASSERT_EQ(run.lines(level_lines({CourseMode::GT, 4}) + "start GamePlay\nframes 1 0.05\ndrive\n"
                                                           "expect driven == finish\n"),
              0)
        << run.out.str();
    const game::Replay replay = as_filed(run.replay()->recording());
    EXPECT_EQ(replay.frame, 0.05);
    const sim::ReplayCheck c = sim::check_replay(replay, nullptr, shipped());
    EXPECT_TRUE(c.same) << c.line;
}

}  // namespace
