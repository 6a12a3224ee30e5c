// The desktop front end's command line and its life in a window: what a bad
// argument or a missing display says, and that a window closed by the system
// quits cleanly with the preference store and the settings on disk.
#include <gtest/gtest.h>

#include "tests/app/desktop/run_process.h"

namespace desktop_test {
namespace {

// Counts newline characters, so text without a final newline does not count as a line. A result of
// 1 therefore means that a message was ended properly and that nothing was printed after it.
int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(DesktopCommandLine, BadArgumentsGetOneLineAndStatusTwo) {
    // Covers missing, empty, malformed and out-of-range values, options that are refused in
    // combination, and values given to flags that take none. The last three carry a newline or an
    // escape character, which the message must not pass through raw, or the one-line check below
    // would count two.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--windowed"},
        {"--windowed", "wide"},
        {"--windowed", "10x10"},
        {"--windowed", "1280x"},
        {"--windowed=99999x720"},
        {"--data-dir"},
        {"--data-dir", ""},
        {"--bench-frames", "0"},
        {"--bench-frames", "many"},
        {"--screenshot"},
        {"--script", "x.sim"},
        {"--screenshot", "a.png", "--bench-frames", "5"},
        {"--bare"},
        {"--screenshot", "a.png", "--bare"},
        {"--bench-frames", "5", "--bare=yes"},
        {"--bench-frames", "5", "--quality", "ultra"},
        {"--quality", "high"},
        {"--course"},
        {"--course", ""},
        {"--course", "x.course", "--screenshot", "a.png"},
        {"--replay"},
        {"--replay", "x.replay", "--bench-frames", "5"},
        {"positional"},
        {"--help=x"},
        {"--version=1"},
        {"two\nlines"},
        {"--windowed", "1280x\n720"},
        {"\x1b[2J"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {BRISKLANE_EXE};
        argv.insert(argv.end(), c.begin(), c.end());
        // If a bad argument were accepted and the game kept running, it would be killed after 30
        // seconds and give 128 + 9 = 137, which fails the status check instead of hanging the
        // suite.
        Outcome r = run(argv, {lsan_options()}, {}, 30);
        // Only a label for failure output: the option and its first value, while longer cases lose
        // the rest.
        std::string what = c[0] + (c.size() > 1 ? " " + c[1] : "");
        EXPECT_EQ(r.status, 2) << what << ": " << r.err;
        EXPECT_EQ(lines(r.err), 1) << what << ": " << r.err;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.err.rfind("brisklane: ", 0), 0u) << what << ": " << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << what << ": " << r.err;
    }
}

TEST(DesktopCommandLine, HelpAndVersionSayTheirPieceOnStandardOutput) {
    Outcome help = run({BRISKLANE_EXE, "--help"}, {lsan_options()});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--windowed WxH"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--screenshot"), std::string::npos) << help.out;
    Outcome version = run({BRISKLANE_EXE, "--version"}, {lsan_options()});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("brisklane ", 0), 0u) << version.out;
}

TEST(DesktopCommandLine, WithoutADisplayItSaysSoAndPointsToTheConsole) {
    // All three variables are dropped from the child's environment, so a developer's own desktop
    // cannot supply the display this test needs to be absent.
    Outcome r = run({BRISKLANE_EXE}, {lsan_options()}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, 30);
    // Status 1 sets a failure to start apart from the status 2 of a bad command line.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("brisklane sim"), std::string::npos) << r.err;
}

TEST(DesktopWindow, ClosingTheWindowQuitsAndKeepsTheStoreAndTheSettings) {
    // SDL turns SIGTERM into the window system's quit; its off-screen driver
    // needs no X server.
    TempDir dir;
    // The 4.0 is when run() sends its default SIGTERM, leaving the menu time to do its set-up; the
    // 90 is the limit after which the process is killed.
    Outcome play = run({BRISKLANE_EXE, "--data-dir", dir.path().string(), "--windowed", "640x360"},
                       window_env({"SDL_VIDEODRIVER=offscreen"}), {}, 90, 4.0);
    ASSERT_FALSE(play.timed_out);
    // A process that died of the signal instead of handling it would report 128 + 15 = 143.
    // Asserted, since the store checks below mean nothing after a bad exit.
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "desktop-settings.txt"));
    // The menu's first-run set-up reached the store before the quit.
    const auto script = dir.path() / "check.sim";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the next process reads it.
    std::ofstream(script) << "expect pref FirstRun == 3\nexpect pref Coins == 1000\n";
    // A second process reads the same data directory, so the values can only come from what the
    // first one wrote to disk.
    Outcome check =
        run({BRISKLANE_EXE, "sim", "--data-dir", dir.path().string(), script.string()}, {lsan_options()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(DesktopWindow, AHangUpQuitsAsClosingTheWindowDoes) {
    TempDir dir;
    // As in the test above, but with SIGHUP, whose default action would end the process with 128 +
    // 1 = 129.
    Outcome play = run({BRISKLANE_EXE, "--data-dir", dir.path().string(), "--windowed", "640x360"},
                       window_env({"SDL_VIDEODRIVER=offscreen"}), {}, 90, 4.0, SIGHUP);
    ASSERT_FALSE(play.timed_out);
    EXPECT_EQ(play.status, 0) << play.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "desktop-settings.txt"));
}

TEST(DesktopCourse, ARefusedCourseFileGivesItsLineAndOpensNoWindow) {
    TempDir dir;
    const auto bad = dir.path() / "bad.course";
    // The turn on the fourth line has one number where two are needed, which gives the line number
    // and both counts in the message expected below.
    std::ofstream(bad) << "brisklane-course 1\nmode gt\nwidth 12\nturn 90\n";
    // No display is needed to say so: the file is read before any window opens.
    Outcome r = run({BRISKLANE_EXE, "--course", bad.string()}, {lsan_options()},
                    {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, 30);
    EXPECT_EQ(r.status, 2);
    // Compares the whole of standard error, so any extra output fails too.
    EXPECT_EQ(r.err, bad.string() + ": line 4: turn needs 2 numbers, got 1\n");
    r = run({BRISKLANE_EXE, "--course", (dir.path() / "none.course").string()}, {lsan_options()}, {}, 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, (dir.path() / "none.course").string() + ": line 1: the file does not exist\n");
}

TEST(DesktopCourse, AGoodCourseFileOpensTheWindowAndPaysNothing) {
    TempDir dir;
    const auto course = dir.path() / "mine.course";
    std::ofstream(course) << "brisklane-course 1\nname \"Mine\"\nmode mr\nwidth 9\nstraight 30\n";
    const auto seed = dir.path() / "seed.sim";
    // Seeds the store with values a run could plainly disturb, so that the later check can tell
    // kept from reset: the menu's set-up, for one, leaves Coins at 1000, not 1234.
    std::ofstream(seed) << "pref Coins 1234\npref CarID 0\npref SavedMRLevels 3\n";
    ASSERT_EQ(run({BRISKLANE_EXE, "sim", "--data-dir", dir.path().string(), seed.string()}, {lsan_options()})
                  .status,
              0);
    Outcome play = run({BRISKLANE_EXE, "--course", course.string(), "--data-dir", dir.path().string(),
                        "--windowed", "640x360"},
                       window_env({"SDL_VIDEODRIVER=offscreen"}), {}, 90, 4.0);
    ASSERT_FALSE(play.timed_out);
    ASSERT_EQ(play.status, 0) << play.err;
    // Straight into the course: the menu's first-run set-up never ran, and the keys are as they were.
    const auto script = dir.path() / "check.sim";
    // FirstRun must be absent, not merely zero: the seed never wrote it, so its presence would
    // show that the menu had run.
    std::ofstream(script)
        << "expect pref Coins == 1234\nexpect pref SavedMRLevels == 3\nexpect pref FirstRun == absent\n";
    Outcome check =
        run({BRISKLANE_EXE, "sim", "--data-dir", dir.path().string(), script.string()}, {lsan_options()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(DesktopReplay, ARefusedReplayIsSaidBeforeAnyWindowOpens) {
    TempDir dir;
    const auto bad = dir.path() / "bad.replay";
    // The header alone is enough, as the version is refused before anything after it matters.
    std::ofstream(bad) << "brisklane-replay 7\n";
    Outcome r = run({BRISKLANE_EXE, "--replay", bad.string()}, {lsan_options()}, {}, 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, bad.string() + ": line 1: a replay of format version 7; this game reads version 1\n");
}

TEST(DesktopReplay, WatchingAReplayInTheWindowTouchesNothingOfThePlayers) {
    TempDir dir;
    const auto seed = dir.path() / "seed.sim";
    // Records a short drive to run.replay, which also leaves the player's own last replay under
    // replays/. The closing lines put CarID and Coins back to known values, whatever the drive did
    // to them.
    std::ofstream(seed) << "pref Coins 1234\npref CarID 5\npref GTMODE 1\npref CurrentGTLevel 0\n"
                           "record run.replay\nstart GamePlay\ndrive 8\ncall GameManager.Garage\nframes 8\n"
                           "pref CarID 5\npref Coins 1234\n";
    ASSERT_EQ(run({BRISKLANE_EXE, "sim", "--data-dir", dir.path().string(), seed.string()}, {lsan_options()})
                  .status,
              0);
    // Taken after the seeding run and before the watching one. It throws if the file is missing,
    // so the test cannot pass without a replay to protect.
    const auto before = std::filesystem::last_write_time(dir.path() / "replays" / "gt-01.last.replay");
    Outcome watch = run({BRISKLANE_EXE, "--replay", (dir.path() / "run.replay").string(), "--data-dir",
                         dir.path().string(), "--windowed", "640x360"},
                        window_env({"SDL_VIDEODRIVER=offscreen"}), {}, 90, 4.0);
    ASSERT_FALSE(watch.timed_out);
    ASSERT_EQ(watch.status, 0) << watch.err;
    // An ordinary windowed run leaves this file behind at exit, as the closing tests above expect;
    // watching a replay must not.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "desktop-settings.txt"));
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "replays" / "gt-01.last.replay"), before);
    const auto script = dir.path() / "check.sim";
    std::ofstream(script) << "expect pref Coins == 1234\nexpect pref CarID == 5\nexpect pref MainMenu == 1\n";
    Outcome check =
        run({BRISKLANE_EXE, "sim", "--data-dir", dir.path().string(), script.string()}, {lsan_options()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(DesktopSettings, ACorruptFileIsReportedMovedAsideAndReplacedByDefaults) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    // Each text is bad in its own way: a word for a number, a volume out of range, an unknown key
    // name, binary bytes, and no setting at all. The length 20 is 17 visible characters plus three
    // control bytes, the first a NUL that would otherwise end the string.
    const std::vector<std::string> bad = {
        "window_width = 1280\nwindow_height = lots\n",
        "fullscreen = 1\nmaster_volume = 7\n",
        "key_accelerate = NoSuchKey\n",
        std::string("window_width = 12\0\x01\x02", 20),
        "just some words\n",
    };
    for (const std::string& text : bad) {
        TempDir dir;
        const auto file = dir.path() / "desktop-settings.txt";
        // Binary mode on writing, as in slurp() on reading, keeps the later comparison byte for
        // byte.
        std::ofstream(file, std::ios::binary) << text;
        const auto png = dir.path() / "shot.png";
        // No signal is needed here: a screenshot run ends by itself. It has a real X screen from
        // xvfb-run, so window_env() is given no off-screen driver.
        Outcome r = run(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", png.string(), "--data-dir",
                                           dir.path().string(), "--windowed", "320x180"}),
                        window_env(), {}, 90);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("is corrupt"), std::string::npos) << r.err;
        // Nothing of the player's is lost: the old file stays beside the new one.
        EXPECT_EQ(slurp(dir.path() / "desktop-settings.txt.bad"), text);
        const std::string now = slurp(file);
        // The default width is expected although the command line asked for 320x180, so a size
        // given there must not end up in the saved file.
        EXPECT_NE(now.find("window_width = 1280"), std::string::npos) << now;
        EXPECT_NE(now.find("key_accelerate = Up, W"), std::string::npos) << now;
    }
}

TEST(DesktopSettings, AGoodFileIsReadAsItIs) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    const auto file = dir.path() / "desktop-settings.txt";
    // Includes a comment and an option the game does not know. Both must survive, and the unknown
    // option must not make the file count as corrupt.
    const std::string text =
        "# mine\nwindow_width = 1600\nmaster_volume = 0.25\nkey_brake = Down, Left Shift\nsome_future_option "
        "= 3\n";
    std::ofstream(file) << text;
    // The first countdown's key caps name the keys the file binds.
    const auto script = dir.path() / "caps.sim";
    // The brake cap must show both keys from the file, while steering, which the file leaves out,
    // must show its default keys.
    std::ofstream(script) << "pref GTMODE 1\nstart GamePlay\nwindow frames 2\n"
                             "expect get @DriveHint_BrakeKey.text == \"DOWN / LEFT SHIFT\"\n"
                             "expect get @DriveHint_SteerKey.text == \"LEFT / RIGHT\"\n";
    Outcome r =
        run(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", (dir.path() / "s.png").string(), "--script",
                               script.string(), "--data-dir", dir.path().string(), "--windowed", "320x180"}),
            window_env(), {}, 90);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("corrupt"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    // Needed beside the check for FAIL, which would also hold if the script had printed nothing.
    EXPECT_NE(r.out.find("ok"), std::string::npos) << r.out;
    // Byte equality shows that the run did not rewrite the file, not even to add missing settings
    // or the window size from the command line.
    EXPECT_EQ(slurp(file), text);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "desktop-settings.txt.bad"));
}

}  // namespace
}  // namespace desktop_test
