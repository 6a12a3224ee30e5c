// The headless commands' own words: help when asked for alone, and one line
// with a hint for anything they do not take.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/sim/console.h"
#include "app/sim/replay_check.h"

namespace sim {
namespace {

using Main = std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)>;

// All three commands are called in process with the same signature, so one table can hold them and
// no program is started. Status 0 goes with help asked for properly, status 2 with words that are
// refused.
TEST(HeadlessCommandLine, HelpAloneIsHelpAndEverythingElseIsChecked) {
    const Main sim = sim_main, course = course_main, replay = replay_main;
    struct Case {
        const char* what;
        Main main;
        std::vector<std::string> args;
        int status;
        // Both texts are prefixes, so a row can stop before wording it does not care about. An
        // empty prefix matches whatever was printed.
        std::string out;  // what standard output starts with
        std::string err;  // what standard error starts with
    } cases[] = {
        {"sim", sim, {"--help"}, 0, "usage: brisklane sim", ""},
        {"sim", sim, {"-h"}, 0, "usage: brisklane sim", ""},
        {"sim",
         sim,
         {"--help", "x.sim"},
         2,
         "",
         "brisklane sim: --help goes alone, not with 'x.sim' (see brisklane sim --help)\n"},
        {"sim",
         sim,
         {"--seed", "1", "--seed", "2"},
         2,
         "",
         "brisklane sim: --seed is given twice (see brisklane sim --help)\n"},
        {"sim",
         sim,
         {"--data-dir", "a", "--data-dir", "b"},
         2,
         "",
         "brisklane sim: --data-dir is given twice"},
        {"sim", sim, {"--bogus"}, 2, "", "brisklane sim: unknown option '--bogus'"},
        {"course", course, {"check", "--help"}, 0, "usage: brisklane course check", ""},
        {"course", course, {"--help"}, 0, "usage: brisklane course check", ""},
        {"course",
         course,
         {"check", "-h", "a.course"},
         2,
         "",
         "brisklane course: -h goes alone (see brisklane course --help)\n"},
        {"course",
         course,
         {"check", "a.course", "--bogus"},
         2,
         "",
         "brisklane course check: unknown option '--bogus'"},
        {"replay", replay, {"check", "--help"}, 0, "usage: brisklane replay check", ""},
        {"replay", replay, {"-h"}, 0, "usage: brisklane replay check", ""},
        {"replay", replay, {"check", "--help", "x.replay"}, 2, "", "brisklane replay: --help goes alone"},
        {"replay",
         replay,
         {"check", "--bogus", "x.replay"},
         2,
         "",
         "brisklane replay check: unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        // Fresh streams for each case, so no text of an earlier command can satisfy a later check.
        std::ostringstream out, err;
        std::string words = c.what;
        for (const auto& a : c.args) words += " " + a;
        EXPECT_EQ(c.main(c.args, out, err), c.status) << words << ": " << err.str();
        // rfind with position 0 can match only at the very start, which makes it a starts-with
        // test.
        EXPECT_EQ(out.str().rfind(c.out, 0), 0u) << words << ": " << out.str();
        EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << words << ": " << err.str();
        // A refusal must also point to the help. The closing bracket matters: it matches the end
        // of "(see brisklane sim --help)", while a message that only says "--help goes alone" does
        // not pass by itself.
        if (c.status == 2) {
            EXPECT_NE(err.str().find("--help)"), std::string::npos) << words << ": " << err.str();
        }
    }
}

// The error is compared whole, not by prefix, so the repeated option must be the only complaint: a
// second line about x.replay would fail the test.
TEST(HeadlessCommandLine, ACourseGivenTwiceToReplayCheckIsRefused) {
    const std::string file = std::string(BRISKLANE_SOURCE_DIR) + "/data/courses/gt-01.course";
    std::ostringstream out, err;
    EXPECT_EQ(replay_main({"check", "--course", file, "--course", file, "x.replay"}, out, err), 2);
    EXPECT_EQ(err.str(), "brisklane replay check: --course is given twice (see brisklane replay --help)\n");
}

}  // namespace
}  // namespace sim
