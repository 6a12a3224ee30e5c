// `brisklane course check` through the real executable: its lines, its exit
// statuses, and where the game finds the courses it ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/desktop/run_process.h"

namespace {

using desktop_test::Outcome;
using desktop_test::run;

namespace fs = std::filesystem;

// The build supplies both paths. The source tree's courses are used only to fill the pretend
// installation in the last test.
const std::string kExe = BRISKLANE_EXE;
const fs::path kCourses = fs::path(BRISKLANE_SOURCE_DIR) / "data" / "courses";

// A temporary folder for one test's files, with `write` giving back the full path to pass on a
// command line.
struct Files {
    bl::test::TempDir dir{"brisklane-course"};
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir.path() / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // another process is started to read it.
        std::ofstream(p) << text;
        return p;
    }
};

const char* const kEasy =
    "brisklane-course 1\nname \"Easy\"\nmode gt\nwidth 12\nstraight 40\ncheckpoint\nstraight 20\n";
// A gap far too long to jump: the car falls into it.
const char* const kTooFar = "brisklane-course 1\nmode mr\nwidth 8\nstraight 20\ngap 40 0\nstraight 30\n";
// Every lane shut: the car runs into a block.
const char* const kShut =
    "brisklane-course 1\nmode gt\nwidth 8\nstraight 30\nblock 0\nblock -0.8\nblock 0.8\nstraight 30\n";
// More road than 59 seconds can cover.
const char* const kLong =
    "brisklane-course 1\nmode gt\nwidth 12\nstraight 500\nstraight 500\nstraight 500\nstraight 500\nstraight "
    "500\n";

// A raised road that comes back under its own start: the car drives over the
// finish line (its gate reaches up to the road above) within its first
// seconds, long before the checkpoint.
const char* const kFinishUnderTheStart =
    "brisklane-course 1\nmode mr\nwidth 10\nstraight 60\ncheckpoint\nturn 180 12\nslope 60 -12\n"
    "turn 90 12\nturn 90 12\nstraight 30\n";

// Passed in the environment of every run here, so the leak checker gets the same options in each
// child process.
std::string lsan() { return desktop_test::lsan_options(); }

TEST(CourseCheck, SaysForEachFileWhetherItCanBeFinished) {
    Files f;
    const fs::path easy = f.write("easy.course", kEasy);
    Outcome r = run({kExe, "course", "check", easy.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the two ends of the line are compared. The time between them depends on how the car
    // drives and may change with it.
    EXPECT_TRUE(r.out.starts_with(easy.string() + ": finished in ")) << r.out;
    EXPECT_TRUE(r.out.ends_with(" s (clock 59 s)\n")) << r.out;
    EXPECT_EQ(r.err, "");

    const fs::path far = f.write("far.course", kTooFar), shut = f.write("shut.course", kShut),
                   long_one = f.write("long.course", kLong);
    r = run({kExe, "course", "check", easy.string(), far.string(), shut.string(), long_one.string()},
            {lsan()}, {}, 240);
    // One course that cannot be finished is enough for status 1, although the first file passes.
    // The lines come in the order of the arguments.
    EXPECT_EQ(r.status, 1) << r.err;
    std::istringstream lines(r.out);
    std::string l1, l2, l3, l4;
    std::getline(lines, l1), std::getline(lines, l2), std::getline(lines, l3), std::getline(lines, l4);
    EXPECT_TRUE(l1.starts_with(easy.string() + ": finished in ")) << r.out;
    EXPECT_EQ(l2, far.string() + ": not finished: fell at piece 2 (gap, line 5)");
    EXPECT_EQ(l3, shut.string() + ": not finished: could not pass piece 3 (block, line 6): the car hit it");
    // Five straights of 500 make 2500, which would take more than 42 a second to cover in 59
    // seconds. The piece reached is left open.
    EXPECT_TRUE(l4.starts_with(long_one.string() + ": not finished: the clock ran out at piece ")) << l4;
}

TEST(CourseCheck, TheFinishCountsOnlyOnceTheCheckpointsWerePassed) {
    Files f;
    const fs::path under = f.write("under.course", kFinishUnderTheStart);
    Outcome r = run({kExe, "course", "check", under.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string prefix = under.string() + ": finished in ";
    ASSERT_TRUE(r.out.starts_with(prefix)) << r.out;
    // The time as the success screen gives it (to the hundredth), and of the
    // whole road: not the two seconds to the line above the finish.
    const std::string time = r.out.substr(prefix.size(), r.out.find(" s (") - prefix.size());
    ASSERT_EQ(time.size() - time.find('.'), 3u) << r.out;
    EXPECT_GT(std::stod(time), 15) << r.out;
}

TEST(CourseCheck, ARefusedFileGivesItsErrorLineAndStatusTwo) {
    Files f;
    const fs::path easy = f.write("easy.course", kEasy);
    const fs::path bad = f.write("bad.course", "brisklane-course 1\nmode gt\nwidth 2\n");
    const fs::path far = f.write("far.course", kTooFar);
    // The bad file goes first, so a check that stopped at it would say nothing of the other two.
    // Its status 2 also wins over the 1 that far.course alone would give.
    Outcome r = run({kExe, "course", "check", bad.string(), easy.string(), far.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, bad.string() + ": line 3: width 2 is outside 4 to 30\n");
    // The others are still checked.
    EXPECT_NE(r.out.find(easy.string() + ": finished in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(far.string() + ": not finished: "), std::string::npos) << r.out;

    // No subcommand, no file and an unknown subcommand all get the usage line. The vectors are
    // spelled out because the element type of nested braces cannot be deduced in a range-for.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{kExe, "course"}, std::vector<std::string>{kExe, "course", "check"},
          std::vector<std::string>{kExe, "course", "play", easy.string()}}) {
        r = run(argv, {lsan()}, {}, 60);
        EXPECT_EQ(r.status, 2) << argv.size();
        EXPECT_NE(r.err.find("usage: brisklane course check FILE..."), std::string::npos) << r.err;
    }
}

TEST(CourseInTheConsole, ARefusedFileFailsTheScenarioWithItsLine) {
    Files f;
    f.write("bad.course", "brisklane-course 1\nmode gt\nwidth 2\n");
    // A relative name is taken from the scenario's own folder.
    const fs::path sim =
        f.write("bad.sim", "pref GTMODE 1\n# the course\ncourse bad.course\nstart GamePlay\n");
    Outcome r = run({kExe, "sim", sim.string()}, {lsan()}, {}, 60);
    EXPECT_EQ(r.status, 2);
    // Two line numbers: the first is the `course` statement's place in the scenario, where the
    // comment line counts, and the second is the place in the course file.
    EXPECT_EQ(r.err,
              "line 3: " + (f.dir.path() / "bad.course").string() + ": line 3: width 2 is outside 4 to 30\n");
    EXPECT_EQ(r.out, "");
    f.write("ok.sim", "course missing.course\n");
    r = run({kExe, "sim", (f.dir.path() / "ok.sim").string()}, {lsan()}, {}, 60);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "line 1: " + (f.dir.path() / "missing.course").string() +
                         ": line 1: the file does not exist\n");
}

TEST(CourseCheck, FindsTheShippedCoursesBesideAnInstalledExecutable) {
    Files f;
    const fs::path easy = f.write("easy.course", kEasy);
    // <prefix>/games/brisklane, as installed, outside the build tree.
    const fs::path prefix = f.dir.path() / "stage" / "usr";
    fs::create_directories(prefix / "games");
    const fs::path exe = prefix / "games" / "brisklane";
    // A real copy, so that the running program's own location is inside the prefix and the courses
    // are looked for from there.
    fs::copy_file(kExe, exe);
    const fs::path data = prefix / "share" / "games" / "brisklane" / "courses";
    const std::vector<std::string> argv = {exe.string(), "course", "check", easy.string()};

    // Nothing installed beside it: a clear error naming the file, never the source tree.
    Outcome r = run(argv, {lsan()}, {"BRISKLANE_DATA_DIR"}, 60);
    // Status 1 and not 2: the file to check is good, but the game's own courses could not be
    // loaded.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((data / "gt-01.course").string() + ": line 1: the file does not exist"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");

    fs::create_directories(data);
    for (const auto& e : fs::directory_iterator(kCourses))
        fs::copy_file(e.path(), data / e.path().filename());
    // The same command as before. Only the courses folder has been added, so it alone turns the
    // failure into a pass.
    r = run(argv, {lsan()}, {"BRISKLANE_DATA_DIR"}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(easy.string() + ": finished in ")) << r.out;

    // A damaged shipped course stops the game at start-up, with its line.
    std::ofstream(data / "mr-07.course") << "brisklane-course 1\nmode mr\nwidth 8\nloop 3\n";
    r = run(argv, {lsan()}, {"BRISKLANE_DATA_DIR"}, 60);
    // Opening the stream emptied the old course before the bad text went in. The file being
    // checked is another one, yet a single damaged shipped course is enough to stop the program.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((data / "mr-07.course").string() + ": line 4: unknown statement 'loop'"),
              std::string::npos)
        << r.err;
    // And the console says the same before running a line.
    r = run({exe.string(), "sim", "-"}, {lsan()}, {"BRISKLANE_DATA_DIR"}, 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("mr-07.course: line 4: unknown statement 'loop'"), std::string::npos) << r.err;

    // The environment names another folder.
    r = run(argv, {lsan(), "BRISKLANE_DATA_DIR=" + (f.dir.path() / "elsewhere").string()}, {}, 60);
    // The variable names the folder above `courses`. The installed folder still exists, but the
    // error names only the path under `elsewhere`: a folder set this way is not passed over for
    // the installed one.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((f.dir.path() / "elsewhere" / "courses" / "gt-01.course").string()),
              std::string::npos)
        << r.err;
    // The message also names the variable, so a user can tell where the odd path came from.
    EXPECT_NE(r.err.find("BRISKLANE_DATA_DIR"), std::string::npos) << r.err;
}

}  // namespace
