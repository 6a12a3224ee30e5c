// Every level of both modes, driven by the autopilot through the real game
// with the first car and each control scheme, the buttons of a fresh install
// first: it must reach the finish before the level clock runs out, through
// every checkpoint in the order of the course, touching no dead zone and no
// obstacle. The first level of each mode is won by a beginner holding the
// throttle down and steering along the road (`drive flat`).
#include "tests/support/all_levels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/sim/console.h"
#include "platform/physics/physics_world.h"
#include "scenes/courses.h"

namespace {

using scenes::CourseMode;

using bl::test::Level;

/// Drives `lv` with car 0 (`drive` or `drive flat`) and checks that it finished
/// in time, meeting the checkpoints and the finish in course order and nothing
/// else. `controls`: the scheme stored, none for a fresh install's.
void finishes(const Level& lv, const std::string& drive, const std::string& controls = "") {
    const std::string level = scenes::level_name(lv.mode, lv.index);
    const bool gt = lv.mode == CourseMode::GT;
    std::ostringstream out, err;
    sim::Console c(app::AppOptions{}, out, err);
    std::vector<std::string> met;  // what the player car touched, in order: "TAG NAME"
    c.engine().service<bl::PhysicsWorld>()->set_contact_observer(
        [&met](bl::SceneObject& a, bl::SceneObject& b, bool) {
            bl::SceneObject& other = a.compare_tag("Player") ? b : a;
            if (!a.compare_tag("Player") && !b.compare_tag("Player")) return;
            if (other.compare_tag("Untagged")) return;  // the road
            met.push_back(other.tag() + " " + other.name());
        });
    std::string scenario = std::string("pref GTMODE ") + (gt ? "1" : "0") + "\npref MRMODE " +
                           (gt ? "0" : "1") + "\npref " + (gt ? "CurrentGTLevel " : "CurrentMRLevel ") +
                           std::to_string(lv.index) + "\npref CarID 0\n" +
                           (controls.empty() ? "" : "pref Controls " + controls + "\n") +
                           "start GamePlay\n"
                           // Larger headless frames; the physics still steps at 60 Hz.
                           "frames 1 0.05\n" +
                           drive +
                           "\n"
                           "expect driven == finish\n"
                           "expect get GameManager.FailedMenu == inactive\n"
                           "get GameManager.seconds\n";
    std::istringstream in(scenario);
    const int status = c.run(in);
    std::string trail;
    for (const std::string& m : met) trail += "  met " + m + "\n";
    if (bl::SceneObject* car = c.engine().find_any("Car_0")) {
        bl::Vec3 p = car->transform().position();
        trail += "  car at " + sim::format_vec(p) + "\n";
    }
    EXPECT_EQ(status, 0) << drive << "\n" << out.str() << err.str() << trail;

    std::vector<std::string> gates;
    for (bl::SceneObject* o : c.engine().objects())
        if (o->compare_tag("CheckPoint") && o->name().rfind(level + "_", 0) == 0)
            gates.push_back("CheckPoint " + o->name());
    std::vector<std::string> expected = gates;
    for (bl::SceneObject* o : c.engine().objects())
        if (o->compare_tag("Finish") && o->name().rfind(level + "_", 0) == 0)
            expected.push_back("Finish " + o->name());
    // After the finish the car runs on a little: only what came before counts.
    std::vector<std::string> until_finish;
    for (const std::string& m : met) {
        until_finish.push_back(m);
        if (m.rfind("Finish ", 0) == 0) break;
    }
    EXPECT_EQ(until_finish, expected) << drive << "\n" << out.str();
}

class AllLevels : public testing::TestWithParam<Level> {};

TEST_P(AllLevels, AutopilotFinishesInTimeThroughEveryCheckpoint) { finishes(GetParam(), "drive"); }

INSTANTIATE_TEST_SUITE_P(Levels, AllLevels, testing::ValuesIn(bl::test::all_levels()),
                         bl::test::level_test_name);

/// A level and the other two control schemes: 1 tilt, 2 the on-screen wheel.
using Scheme = std::tuple<Level, int>;

class AllLevelsEveryScheme : public testing::TestWithParam<Scheme> {};

TEST_P(AllLevelsEveryScheme, AutopilotFinishesInTimeThroughEveryCheckpoint) {
    finishes(std::get<0>(GetParam()), "drive", std::to_string(std::get<1>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Levels, AllLevelsEveryScheme,
                         testing::Combine(testing::ValuesIn(bl::test::all_levels()), testing::Values(1, 2)),
                         [](const testing::TestParamInfo<Scheme>& p) {
                             return scenes::level_name(std::get<0>(p.param).mode,
                                                       std::get<0>(p.param).index) +
                                    (std::get<1>(p.param) == 1 ? "_Tilt" : "_Wheel");
                         });

class FirstLevels : public testing::TestWithParam<Level> {};

TEST_P(FirstLevels, FallToTheThrottleHeldDown) { finishes(GetParam(), "drive flat"); }

INSTANTIATE_TEST_SUITE_P(Levels, FirstLevels,
                         testing::Values(Level{CourseMode::GT, 0}, Level{CourseMode::MR, 0}),
                         bl::test::level_test_name);

}  // namespace
