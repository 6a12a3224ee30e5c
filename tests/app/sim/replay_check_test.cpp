// `brisklane replay check` through the real executable, and the console's
// `record` and `replay` with a course from a file: its records and replays
// are kept under its content, apart from the shipped levels'.
#include "app/sim/replay_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core/replay_files.h"
#include "app/sim/console.h"
#include "game/level/replay_desk.h"
#include "game/state/pref_keys.h"
#include "platform/prefs/pref_store.h"
#include "scenes/course_file.h"
#include "tests/app/desktop/run_process.h"
#include "tests/support/shipped_courses.h"

namespace {

using desktop_test::Outcome;
using desktop_test::run;

namespace fs = std::filesystem;

const std::string kExe = BRISKLANE_EXE;

std::string lsan() { return desktop_test::lsan_options(); }

// Binary mode keeps the bytes as they are, so the result can be compared with a formatted string
// or edited and written back. A file that cannot be opened gives an empty string, so callers check
// for that or compare the content.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A scenario run in its own folder, its data directory inside.
struct Folder {
    bl::test::TempDir dir{"brisklane-replay"};
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before a child process is given the path. Writing a name again replaces the old content.
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir.path() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Relative names in the scenario land beside scenario.sim, in the folder itself, while
    // preferences and kept replays go under data. A second call overwrites the scenario but finds
    // the same data directory.
    Outcome sim(const std::string& scenario) {
        const fs::path file = write("scenario.sim", scenario);
        return run({kExe, "sim", "--data-dir", (dir.path() / "data").string(), file.string()}, {lsan()}, {},
                   120);
    }
};

// Level indices count from zero: CurrentGTLevel 1 is what messages call GT level 2 and file names
// call gt-02. The closing expect makes the scenario fail unless the car reached the finish.
const char* const kRecordGt2 =
    "pref GTMODE 1\npref MRMODE 0\npref CurrentGTLevel 1\npref CarID 0\nrecord run.replay\nstart GamePlay\n"
    "drive\nexpect driven == finish\n";

TEST(ReplayCheck, SameDiffersAndRefusedEachWithItsLineAndStatus) {
    Folder f;
    Outcome r = f.sim(kRecordGt2);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path good = f.dir.path() / "run.replay";
    const std::string text = slurp(good);
    ASSERT_FALSE(text.empty());

    r = run({kExe, "replay", "check", good.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(good.string() + ": same (finished at step ")) << r.out;
    EXPECT_TRUE(r.out.ends_with(" s)\n")) << r.out;
    EXPECT_EQ(r.err, "");

    // A hand-edited result: the run does not end where it says.
    std::string edited = text;
    // The mark is five characters long, so pos + 5 is the first digit of x and the next space ends
    // it. Only x is replaced; the rest of the recording stays as it was.
    const auto pos = edited.find(" pos ");
    ASSERT_NE(pos, std::string::npos);
    const auto end = edited.find(' ', pos + 5);
    edited.replace(pos + 5, end - pos - 5, "0x1.5p+3");  // x = 10.5
    const fs::path differs = f.write("edited.replay", edited);
    // Another build's course: the layout hash no longer fits.
    std::string other = text;
    // Four characters replace four, right after the seven of the mark, so the line keeps its shape
    // and the file is refused for its hash, not for its syntax.
    other.replace(other.find("layout ") + 7, 4, "0000");
    const fs::path refused = f.write("other.replay", other);
    const fs::path cut = f.write("cut.replay", text.substr(0, text.size() / 2));
    const fs::path missing = f.dir.path() / "missing.replay";

    // A replay that differs is a result, not an error: its line goes to standard output and the
    // status is 1, although the first file is the same.
    r = run({kExe, "replay", "check", good.string(), differs.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(differs.string() + ": differs at step "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": the car ends at pos="), std::string::npos) << r.out;

    // A refused file outranks a differing one: with both in the list the status is 2. Refusals go
    // to standard error under the file's own name, and one does not keep the later files from
    // being reported.
    r = run({kExe, "replay", "check", good.string(), differs.string(), refused.string(), cut.string(),
             missing.string()},
            {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(refused.string() +
                         ": recorded on another version of GT level 2 (its course has changed since)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(cut.string() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(missing.string() + ": does not exist"), std::string::npos) << r.err;

    r = run({kExe, "replay", "check"}, {lsan()}, {}, 60);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no replay files given"), std::string::npos) << r.err;
    r = run({kExe, "replay", "watch", good.string()}, {lsan()}, {}, 60);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: brisklane replay check"), std::string::npos) << r.err;
}

// The same run, timed on its success screen and by `replay check`, reads the
// same to the hundredth. Three runs a step apart each: whatever the length of
// the run, one of them ends a step past an even hundredth, where rounding
// and cutting would part.
TEST(ReplayCheck, GivesARunTheTimeItsSuccessScreenShowed) {
    Folder f;
    std::string scenario = "pref GTMODE 1\npref MRMODE 0\npref CurrentGTLevel 1\npref CarID 0\n";
    // With 60 steps to a second, a run of 1279 steps lasts 21.3166... s, which is 21.31 when cut
    // and 21.32 when rounded. 1278 steps give 21.30 and 1280 give 21.33 either way, so three
    // neighbouring lengths are needed to be sure of meeting the telling one.
    for (int k = 0; k < 3; ++k) {
        scenario += "record run" + std::to_string(k) + ".replay\n";
        // Later runs start from the play-again button in the same game. The wait for false comes
        // first so that the wait for true below is met by the new run's clock and not by the old
        // one's. The k extra frames come after the clock has started, so they count in the time.
        scenario += k == 0 ? "start GamePlay\n"
                           : "call GameManager.BtnPlayAgain\nawait get GameManager.Starttime == false\n";
        scenario += "await get GameManager.Starttime == true\nframes " + std::to_string(k) +
                    "\ndrive\nexpect driven == finish\nseconds 4.5\nget @RunTimeText.text\n";
    }
    Outcome r = f.sim(scenario);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> shown;  // "21.31" of "TIME 00:21.31  BEST ..."
    // The mark is 11 characters long, so the five after it are seconds and hundredths. Moving on
    // by 10 is enough not to find the same mark again. It holds the minutes as 00, so a run of a
    // minute or more is not collected and the count below fails.
    for (std::size_t at = 0; (at = r.out.find("= \"TIME 00:", at)) != std::string::npos; at += 10)
        shown.push_back(r.out.substr(at + 11, 5));
    ASSERT_EQ(shown.size(), 3u) << r.out;
    auto file = [&](int k) { return (f.dir.path() / ("run" + std::to_string(k) + ".replay")).string(); };
    r = run({kExe, "replay", "check", file(0), file(1), file(2)}, {lsan()}, {}, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream lines(r.out);
    // The check prints its lines in the order of its arguments, so line k belongs to run k.
    for (int k = 0; k < 3; ++k) {
        std::string line;
        std::getline(lines, line);
        EXPECT_TRUE(line.ends_with(", " + shown[static_cast<std::size_t>(k)] + " s)")) << line;
    }
}

TEST(ReplayCheck, TheConsoleRefusesAReplayItCannotPlayWithItsLine) {
    Folder f;
    f.write("bad.replay", "brisklane-replay 2\n");
    // Two line numbers are expected in the error: the first is the scenario's line with the replay
    // command, the second the line inside the replay file.
    Outcome r = f.sim("replay bad.replay\nstart\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 1: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.replay: line 1: a replay of format version 2; this game reads version 1"),
              std::string::npos)
        << r.err;
}

const char* const kCourse =
    "brisklane-course 1\nname \"Short\"\nmode gt\nwidth 12\nstraight 40\ncheckpoint\nstraight 20\n";

TEST(ReplayCheck, ACourseFromAFileKeepsItsRecordsAndReplaysUnderItsContent) {
    Folder f;
    f.write("short.course", kCourse);
    const fs::path data = f.dir.path() / "data";
    Outcome r = f.sim(
        "course short.course\nrecord course.replay\nstart GamePlay\ndrive\nexpect driven == finish\n"
        "seconds 4.5\nexpect get @NewRecordNotice.active == active\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The hash is worked out here from the parsed course, to predict the names the executable must
    // have used. The pointer is checked before it is dereferenced.
    scenes::CourseRead course = scenes::read_course_file(f.dir.path() / "short.course");
    ASSERT_TRUE(course.course);
    const std::string hash = scenes::course_content_hash(*course.course);
    auto prefs = bl::PrefStore::open(data);
    EXPECT_GT(prefs->get_int(game::keys::best_course_time(hash)), 0);
    // Asks whether the key exists, not for its value, so even a stored zero under a GT level's
    // best time would fail.
    for (int i = 0; i < 19; ++i) EXPECT_FALSE(prefs->has(game::keys::best_time(true, i))) << i;
    const fs::path kept = data / "replays" / ("course-" + hash + ".best.replay");
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(data / "replays" / ("course-" + hash + ".best.ghost")));
    // What is kept is the parsed course formatted again, not a copy of the bytes the player
    // supplied.
    EXPECT_EQ(slurp(data / "replays" / ("course-" + hash + ".course")),
              scenes::format_course(*course.course));

    // The kept replay finds its course beside it; one elsewhere needs it named.
    r = run({kExe, "replay", "check", kept.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": same (finished at step "), std::string::npos) << r.out;
    // This copy was written by the record command. short.course lies in the same folder with the
    // right content, but not under a name made from the hash, and the replay is still refused
    // until --course names it.
    const fs::path alone = f.dir.path() / "course.replay";
    r = run({kExe, "replay", "check", alone.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": a replay of a course file (content " + hash + ") that is not at hand"),
              std::string::npos)
        << r.err;
    r = run({kExe, "replay", "check", "--course", (f.dir.path() / "short.course").string(), alone.string()},
            {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    // One more piece of road after the old end is enough to change the content hash, so the replay
    // is refused before any question of how the run ends.
    const fs::path other = f.write("other.course", std::string(kCourse) + "straight 5\n");
    r = run({kExe, "replay", "check", "--course", other.string(), alone.string()}, {lsan()}, {}, 120);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("recorded on another course (content " + hash + ") than the one given"),
              std::string::npos)
        << r.err;
}

TEST(ReplayCheck, AReplaysFolderThatCannotBeWrittenLosesOnlyTheNewReplays) {
    Folder f;
    const fs::path data = f.dir.path() / "data";
    fs::create_directories(data);
    // A plain file takes the name the replays folder needs, so making the folder fails. The data
    // directory has to exist first, because opening a stream does not create parent folders.
    std::ofstream(data / "replays") << "not a folder";
    // The writer reports in its own time: the scenario waits for its line.
    const std::string note = "Replays: " + (data / "replays").string() +
                             "/gt-02.last.replay not saved: its folder cannot be made: Not a directory";
    Outcome r =
        f.sim(std::string(kRecordGt2) +
              "seconds 4.5\nexpect get @NewRecordNotice.active == active\nawait log HAS \"" + note + "\"\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The record and the replay written elsewhere are kept all the same.
    EXPECT_GT(bl::PrefStore::open(data)->get_int(game::keys::best_time(true, 1)), 0);
    // The record command writes beside the scenario, outside the blocked folder.
    EXPECT_TRUE(fs::exists(f.dir.path() / "run.replay"));
}

}  // namespace
