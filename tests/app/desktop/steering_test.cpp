// Steering by the keys, through the window's own key handling, on a long
// straight road: a short tap of an arrow key turns the car by a like angle at
// town, road and motorway speeds, the wheels answer at once and come back
// straight at once, and the car settles on its new heading instead of
// turning on or spinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/desktop/run_process.h"

namespace desktop_test {
namespace {

constexpr const char* kCourse =
    "brisklane-course 1\n"
    "name \"Long Straight\"\n"
    "mode gt\n"
    "width 30\n"
    "straight 500\n"
    "straight 500\n";

/// Every `NAME = VALUE` answer of a run, in order, by NAME.
std::map<std::string, std::vector<std::string>> answers(const std::string& out) {
    std::map<std::string, std::vector<std::string>> got;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find(" = ");
        if (eq != std::string::npos) got[line.substr(0, eq)].push_back(line.substr(eq + 3));
    }
    return got;
}

double number(const std::map<std::string, std::vector<std::string>>& got, const std::string& name,
              std::size_t i) {
    auto it = got.find(name);
    if (it == got.end() || it->second.size() <= i) {
        ADD_FAILURE() << "no answer " << i << " to " << name;
        return std::nan("");
    }
    return std::stod(it->second[i]);
}

/// Runs `lines` in the window on the long straight with the first car, the
/// throttle held from the start, once the car goes `kmh`.
std::string drive(const std::string& lines, double kmh) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) return {};
    TempDir dir;
    std::ofstream(dir.path() / "straight.course") << kCourse;
    std::ofstream(dir.path() / "steer.sim") << "course straight.course\n"
                                               "pref CarID 0\n"
                                               "start GamePlay\n"
                                               "await get GameManager.Starttime == true 60\n"
                                               "key down Up\n"
                                               "await speed ~ "
                                            << kmh / 3.6 << " 0.2 120\n"
                                            << lines;
    Outcome r = run(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", (dir.path() / "s.png").string(),
                                       "--script", (dir.path() / "steer.sim").string()}),
                    window_env(), {}, 200);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    return r.out;
}

struct Tap {
    double kmh = 0;
    double turn = 0;           ///< degrees from before the tap to 1.5 s after its release
    double after_release = 0;  ///< degrees of that turned after the key came up
};

TEST(KeyboardSteering, ATapTurnsTheCarAlikeAtEverySpeedAndTheCarSettles) {
    if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    // Right held 0.3 s: the wheels are read 0.1 s after the press and 0.2 s
    // after the release, the heading before, at the release, 1.5 s after it
    // and 0.5 s later still.
    const std::string tap =
        "heading\n"
        "key down Right\n"
        "frames 6\n"
        "wheels\n"
        "frames 12\n"
        "key up Right\n"
        "heading\n"
        "frames 12\n"
        "wheels\n"
        "frames 78\n"
        "heading\n"
        "frames 30\n"
        "heading\n";
    std::vector<Tap> taps;
    for (double kmh : {50.0, 85.0, 115.0}) {
        const auto got = answers(drive(tap, kmh));
        if (HasFailure()) return;
        const double before = number(got, "heading", 0), released = number(got, "heading", 1),
                     settled = number(got, "heading", 2), later = number(got, "heading", 3);
        EXPECT_GT(number(got, "wheels", 0), 0.3)
            << kmh << " km/h: the wheels have not turned 0.1 s after the press";
        EXPECT_EQ(number(got, "wheels", 1), 0)
            << kmh << " km/h: the wheels are not straight 0.2 s after the release";
        EXPECT_LT(std::fabs(later - settled), 0.5) << kmh << " km/h: the car goes on turning";
        taps.push_back({kmh, settled - before, settled - released});
    }
    std::ostringstream table;
    table << "km/h  turn  after release (degrees)\n";
    for (const Tap& t : taps) table << t.kmh << "  " << t.turn << "  " << t.after_release << "\n";
    std::cout << table.str();
    double least = 1e9, most = 0;
    for (const Tap& t : taps) {
        EXPECT_GE(t.turn, 3) << table.str();
        EXPECT_LE(t.turn, 30) << table.str();
        // Most of the turn is made while the key is down.
        EXPECT_LT(t.after_release, 0.5 * t.turn) << table.str();
        least = std::min(least, t.turn);
        most = std::max(most, t.turn);
    }
    EXPECT_LE(most, 2 * least) << "a tap turns the car unlike at different speeds\n" << table.str();
}

// Right held for a whole second at motorway speed: the car turns and stays
// under control, its travel following its nose; let go, it runs straight on.
TEST(KeyboardSteering, AKeyHeldAtSpeedTurnsWithoutASpin) {
    if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    const auto got =
        answers(drive("heading\n"
                      "key down Right\n"
                      "seconds 1\n"
                      "heading\n"
                      "get @Car_0.Rigidbody.velocity\n"
                      "key up Right\n"
                      "seconds 1\n"
                      "heading\n"
                      "seconds 0.5\n"
                      "heading\n"
                      "get @Car_0.Rigidbody.velocity\n",
                      115));
    if (HasFailure()) return;
    auto travel = [&](std::size_t i) {
        double x = 0, y = 0, z = 0;
        char c = 0;
        std::istringstream in(got.at("get @Car_0.Rigidbody.velocity").at(i));
        in >> c >> x >> c >> y >> c >> z;
        return std::atan2(x, z) * 180 / std::numbers::pi;
    };
    const double before = number(got, "heading", 0), held = number(got, "heading", 1),
                 after = number(got, "heading", 2), later = number(got, "heading", 3);
    EXPECT_GT(held - before, 5) << "a held key hardly turns the car";
    EXPECT_LT(held - before, 60) << "a held key spins the car";
    EXPECT_LT(std::fabs(travel(0) - held), 6) << "the car slides sideways while turning";
    EXPECT_LT(std::fabs(later - after), 0.5) << "let go, the car goes on turning";
    EXPECT_LT(std::fabs(travel(1) - later), 2) << "let go, the car does not run where it points";
}

}  // namespace
}  // namespace desktop_test
