/*
 * Runs scenario text through the sim's console inside the test process and judges it by the
 * returned status and the two output streams. ConsoleRun does this for most tests: it builds a
 * console, registers the scene Tiny, runs the whole scenario and keeps what is left to look at.
 * Status 0 means every line ran and every check held, 1 that a check failed while the run went on,
 * and 2 that a line could not run and ended it. The tokenizer and the value parser are also called
 * directly, and the last test goes through sim_main for input that cannot be read.
 */
#include "app/sim/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/engine/scene_data.h"

namespace sim {
namespace {

// A # starts a comment only where a word could start, so Probe#2.value stays whole. Quotes keep
// blanks inside one word and are dropped from it, and a backslash inside them lets a quote or a
// backslash through.
TEST(Tokenize, WordsQuotesAndComments) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"get X.y", {"get", "X.y"}},
        {"  pref  Name   \"a b\"  ", {"pref", "Name", "a b"}},
        {R"(pref K "say \"hi\" \\ ok")", {"pref", "K", R"(say "hi" \ ok)"}},
        {"frames 3 # a comment", {"frames", "3"}},
        {"get Probe#2.value", {"get", "Probe#2.value"}},  // CLASS#N is no comment
        {"# only a comment", {}},
        {"", {}},
    };
    for (auto& c : cases) {
        std::vector<std::string> got;
        for (auto& t : tokenize(c.line)) got.push_back(t.text);
        EXPECT_EQ(got, c.words) << c.line;
    }
    // A quote left open is an error, not a word that runs to the end of the line.
    EXPECT_THROW(tokenize("pref K \"open"), LineError);
}

/// A console over the real app, with a tiny scene of the test's own.
struct ConsoleRun {
    std::ostringstream out, err;
    // -1 is none of the statuses the tests expect, so it cannot pass for a result.
    int status = -1;

    // The whole scenario runs in the constructor and the console is gone when it returns, so tests
    // can look only at the status and the text.
    explicit ConsoleRun(const std::string& scenario) {
        Console c(app::AppOptions{}, out, err);
        // Registered before the run, since a scenario's "start Tiny" looks the scene up by name.
        // Panel starts inactive with Label beneath it, and a click on Show plays Source. Scenarios
        // in other tests rely on the text "hello" and the volume 0.5.
        c.engine().register_scene("Tiny", [] {
            bl::SceneBuilder b("Tiny");
            auto panel = b.object("Panel").active(false);
            panel.child("Label").add("Text").set("text", "hello");
            auto btn = b.object("Show");
            btn.add("Button").set("onClick", bl::on_click("Source", "play"));
            b.object("Source").add("AudioSource").set("clip", bl::make_clip("click")).set("volume", 0.5);
            return std::move(b).build();
        });
        std::istringstream in(scenario);
        status = c.run(in);
    }
};

// Label can be read although its parent Panel is inactive. The volume check allows 0.02 around
// 0.49, so the scene's 0.5 passes with a difference of 0.01.
TEST(Console, QueriesAndChecksAgainstASceneOfItsOwn) {
    ConsoleRun r(R"(pref Coins 12
expect pref Coins == 12
start Tiny
expect scene == Tiny
expect get @Panel == inactive
get @Label.text
expect get @Source.AudioSource == volume=0.5 clip=click
click @Show
expect sounds HAS "Source click"
sounds
frames 30 0.1
expect get @Source.volume ~ 0.49 0.02
expect app == running
)");
    EXPECT_EQ(r.status, 0) << r.out.str() << r.err.str();
    // A bare get or sounds prints what it finds and checks nothing, so its output is looked for
    // here.
    EXPECT_NE(r.out.str().find("get @Label.text = \"hello\"\n"), std::string::npos) << r.out.str();
    EXPECT_NE(r.out.str().find("sound: Source click\n"), std::string::npos) << r.out.str();
}

TEST(Console, FailedExpectationReportsAndRunsOn) {
    ConsoleRun r("start Tiny\nexpect get @Label.text == \"bye\"\nexpect scene == Tiny\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.str().find("FAIL line 2: get @Label.text = \"hello\", expected \"bye\"\n"),
              std::string::npos)
        << r.out.str();
    EXPECT_NE(r.out.str().find("ok\n"), std::string::npos);  // line 3 still ran
}

TEST(Console, LinesThatCannotRunStopWithStatusTwo) {
    struct Case {
        std::string scenario;
        std::string reason;
    } cases[] = {
        {"frobnicate\n", "line 1: unknown command"},
        {"# comment\n\nget @Panel\n", "line 3: "},  // needs a started app
        {"start Tiny\nget @Nobody\n", "line 2: no object named Nobody"},
        {"start Tiny\nget NoSuchClass.x\n", "line 2: unknown class NoSuchClass"},
        {"start Tiny\nframes many\n", "line 2: not an integer"},
        {"start Nowhere\n", "line 1: unknown scene"},
    };
    for (auto& c : cases) {
        // The added check would hold in the scenarios that start Tiny and print "ok" if it were
        // reached, so the absence of "ok" shows that the run stopped at the bad line.
        ConsoleRun r(c.scenario + "expect scene == Tiny\n");
        EXPECT_EQ(r.status, 2) << c.scenario;
        EXPECT_NE(r.err.str().find(c.reason), std::string::npos) << c.scenario << " -> " << r.err.str();
        EXPECT_EQ(r.out.str().find("ok"), std::string::npos) << "the run must stop: " << c.scenario;
    }
}

// Numbers must be refused, not cut to fit. In 32 bits 4294967296 would become 0, and the serial
// 4294967297 would become 1 and could name another advertisement. 1e39 is past the largest float,
// about 3.4e38. An override must also suit its field's type: 1.5 and a quoted 3 are no whole
// numbers, and 1 is no true or false.
TEST(Console, NumbersOutOfRangeAndValuesAFieldCannotTakeAreRefused) {
    struct Case {
        std::string line;
        std::string reason;
    } cases[] = {
        {"pref Coins 4294967296", "line 1: 4294967296 is outside the range of a preference integer"},
        {"pref Coins 2147483648", "line 1: 2147483648 is outside the range of a preference integer"},
        {"pref Coins -2147483649", "line 1: -2147483649 is outside the range of a preference integer"},
        {"override IAS_Manager.Backscreen_AdLimit 1.5",
         "line 1: 1.5 is no value for IAS_Manager.Backscreen_AdLimit"},
        {"override IAS_Manager.Backscreen_AdLimit \"3\"",
         "line 1: 3 is no value for IAS_Manager.Backscreen_AdLimit"},
        {"override IAS_Manager.UseCaching 1", "line 1: 1 is no value for IAS_Manager.UseCaching"},
        {"override IAS_Manager.includedScreenIDs [1,2", "line 1: a list whose brackets do not match: [1,2"},
        {"override IAS_Manager.includedScreenIDs [1, 2.5]",
         "line 1: [1, 2.5] is no value for IAS_Manager.includedScreenIDs"},
        {"override IAS_Manager.includedScreenIDs [1, 4294967296]",
         "line 1: [1, 4294967296] is no value for IAS_Manager.includedScreenIDs"},
        {"seed -1", "line 1: seed N must be 0 to 4294967295"},
        {"seed 4294967296", "line 1: seed N must be 0 to 4294967295"},
        {"start Tiny\ntimescale -1", "line 2: timescale X must be 0 to 100"},
        {"start Tiny\ntimescale 1e9", "line 2: timescale X must be 0 to 100"},
        {"start Tiny\nseconds -5", "line 2: seconds S must not be negative"},
        {"start Tiny\nawait scene == Tiny -3", "line 2: a time-out must not be negative"},
        {"start Tiny\nads load interstitial#4294967297 ok",
         "line 2: no advertisement has the serial 4294967297"},
        {"start Tiny\ncall JarLoader.GetPackageList (1x,2)",
         "line 2: not a vector (x,y) of two numbers: (1x,2)"},
        {"start Tiny\ncall JarLoader.GetPackageList (1,1e39)",
         "line 2: not a vector (x,y) of two numbers: (1,1e39)"},
    };
    for (auto& c : cases) {
        ConsoleRun r(c.line + "\nexpect scene == Tiny\n");
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.err.str().rfind(c.reason, 0), 0u) << c.line << " -> " << r.err.str();
    }
    // The ends of each range, and values that fit their fields.
    ConsoleRun fine(R"(pref Coins 2147483647
expect pref Coins == 2147483647
pref Coins -2147483648
expect pref Coins == -2147483648
seed 4294967295
override IAS_Manager.Backscreen_AdLimit 2
override IAS_Manager.includedScreenIDs [1, 2]
override IAS_Manager.UseCaching false
start Tiny
timescale 100
timescale 0
spawn IAS_Manager
expect get IAS_Manager.Backscreen_AdLimit == 2
expect get IAS_Manager.includedScreenIDs == [1, 2]
expect get IAS_Manager.UseCaching == false
)");
    // Both ends of each range belong to it. The overrides are given before any IAS_Manager exists,
    // and the get lines show that the one spawned later carries them.
    EXPECT_EQ(fine.status, 0) << fine.out.str() << fine.err.str();
}

// The value is tested before the first frame, so a condition that already holds costs 0 frames.
// The last number is the time-out: the second await gives up after 0.2 seconds and counts as a
// failed check, status 1.
TEST(Console, AwaitRunsFramesUntilTheValueHolds) {
    ConsoleRun r("start Tiny\nawait get @Source.volume == 0.5 1\nawait scene == Elsewhere 0.2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.str().find("ok after 0 frames"), std::string::npos) << r.out.str();
    EXPECT_NE(r.out.str().find("FAIL line 3: scene = Tiny, expected Elsewhere"), std::string::npos)
        << r.out.str();
}

// With timescale 0 the game's own time stands still, so the second "seconds 1" can end only
// because it counts real time.
TEST(Console, SecondsCountsRealTimeFramesAndLogIsDrained) {
    ConsoleRun r(R"(start Tiny
frames 1 0.25
seconds 1
timescale 0
seconds 1
log
)");
    EXPECT_EQ(r.status, 0) << r.err.str();
}

// The comma inside the quoted "a,b" does not split it, and the empty list counts as an item, which
// makes three. Formatting puts a blank after each separating comma, whatever the input had.
TEST(Console, ListsNestInsideListsAndTooDeepIsALineThatCannotRun) {
    const bl::Value v = Console::parse_value(Tok{"[[1,2], [\"a,b\"], []]"});
    const auto* outer = v.get_if<bl::Value::List>();
    ASSERT_TRUE(outer);
    ASSERT_EQ(outer->size(), 3u);
    EXPECT_EQ(format_value(v), "[[1, 2], [\"a,b\"], []]");
    EXPECT_THROW(Console::parse_value(Tok{"[[1]"}), LineError);

    // Thirty thousand brackets deep (a line within the limit), through a
    // set-up line and through a call.
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    // About 60,000 bytes fit in a line, so the depth has to be what refuses them. A parser that
    // calls itself for each bracket without a bound could run out of stack here.
    for (const std::string& line : {"override IAS_Manager.includedScreenIDs " + deep,
                                    "start Tiny\ncall JarLoader.GetPackageList " + deep}) {
        ConsoleRun r(line + "\nexpect scene == Tiny\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.str().find("nested deeper than"), std::string::npos) << r.err.str().substr(0, 200);
    }
}

// A day is 86400 seconds, so 86401 is the first whole number refused. 5184001 frames are under the
// limit of 10000000, but at 1 second each they add up to about 60 days. A length of 1e-17 is too
// small to change a double that is near 1, so a clock adding it up would stop advancing.
TEST(Console, LinesThatWouldNeverEndAreRefused) {
    struct Case {
        std::string lines;
        std::string reason;
    } cases[] = {
        {"frames 1 1e-17\nseconds 1\n", "line 2: frames 1 1e-17 are shorter than 1 microsecond"},
        {"frames 1 0.0000009\n", "line 2: frames 1 0.0000009 are shorter than 1 microsecond"},
        {"seconds 9223372036854775808\n", "line 2: seconds longer than a day"},
        {"seconds 86401\n", "line 2: seconds longer than a day"},
        {"await scene == Tiny 1e308\n", "line 2: a time-out longer than a day"},
        {"frames 100000000\n", "line 2: more than 10000000 frames"},
        {"frames 5184001 1\n", "line 2: frames that add up to more than a day"},
        {"drive 1e308\n", "line 2: a drive longer than a day"},
    };
    for (auto& c : cases) {
        ConsoleRun r("start Tiny\n" + c.lines + "expect scene == Tiny\n");
        EXPECT_EQ(r.status, 2) << c.lines;
        EXPECT_NE(r.err.str().find(c.reason), std::string::npos) << c.lines << " -> " << r.err.str();
    }
    // Frames of no length stay fine: they step the game without moving its clocks.
    ConsoleRun zero("start Tiny\nframes 3 0\nframes 1 0.000001\nexpect scene == Tiny\n");
    // The shortest length, 1 microsecond, is itself allowed, and zero is the one length below it
    // that is.
    EXPECT_EQ(zero.status, 0) << zero.err.str();
}

// A raw escape byte could change the terminal that shows the message, so it has to appear as the
// four characters \x1b.
TEST(Console, ErrorsShowWordsEscapedAndCut) {
    ConsoleRun esc("frob\x1b[31mnicate\tnow\n");
    EXPECT_EQ(esc.status, 2);
    EXPECT_EQ(esc.err.str().find('\x1b'), std::string::npos) << esc.err.str();
    EXPECT_NE(esc.err.str().find("frob\\x1b[31mnicate"), std::string::npos) << esc.err.str();

    ConsoleRun huge(std::string(60000, 'x') + "\n");
    EXPECT_EQ(huge.status, 2);
    EXPECT_LT(huge.err.str().size(), 200u) << huge.err.str().substr(0, 300);
    // The word of 60000 characters is quoted only up to its 79th x, followed by dots.
    EXPECT_NE(huge.err.str().find("'" + std::string(79, 'x') + "..."), std::string::npos)
        << huge.err.str().substr(0, 300);
    const std::string text = huge.err.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

    // A NUL in a word does not end the message; a reason quoting many words is cut.
    ConsoleRun nul(std::string("frob\0nicate\n", 12));
    // The scenario was given with its length, 12 bytes, because a string made from the literal
    // alone would end at the NUL.
    EXPECT_EQ(nul.status, 2);
    EXPECT_EQ(nul.err.str(), "line 1: unknown command 'frob\\x00nicate'\n");
    std::string words = "override IAS_Manager.includedScreenIDs [";
    // This adds 40000 bytes, which keeps the line under its limit, so the bracket left open is
    // what gets reported.
    for (int i = 0; i < 20000; ++i) words += " 1";
    ConsoleRun wordy(words + "\n");
    EXPECT_EQ(wordy.status, 2);
    EXPECT_LT(wordy.err.str().size(), 1100u) << wordy.err.str().substr(0, 200);
    EXPECT_EQ(wordy.err.str().rfind("line 1: a list whose brackets do not match: [ 1 1", 0), 0u)
        << wordy.err.str().substr(0, 200);
}

// Hands out `limit` bytes of `fill` with no newline (a device such as
// /dev/zero), counting what was taken.
class EndlessLine : public std::streambuf {
public:
    EndlessLine(char fill, std::size_t limit) : limit_(limit) { block_.assign(4096, fill); }
    std::size_t taken = 0;

protected:
    // Called when the reader has used up the block. It offers the same 4096 bytes again and counts
    // them all at once, so taken can run ahead of what was really read by up to a block.
    int_type underflow() override {
        // The end keeps a reader that ignores its line limit from running forever: the test then
        // fails instead of hanging.
        if (taken >= limit_) return traits_type::eof();
        taken += block_.size();
        setg(block_.data(), block_.data(), block_.data() + block_.size());
        return traits_type::to_int_type(block_[0]);
    }

private:
    std::size_t limit_;
    std::string block_;
};

TEST(Console, LinesAreReadNoFurtherThanTheirLimit) {
    // The refusal must be the same for NULs, letters and blanks, even though a line of blanks
    // holds no word.
    for (const char fill : {'\0', 'x', ' '}) {
        EndlessLine endless(fill, 64u << 20);
        std::istream in(&endless);
        std::ostringstream out, err;
        Console c(app::AppOptions{}, out, err);
        EXPECT_EQ(c.run(in), 2);
        EXPECT_EQ(err.str(), "line 1: a line longer than 65536 bytes\n");
        // Reading goes by blocks, so some slack is needed. 65536 bytes are 16 blocks, and 8192
        // more allow two further ones, far below the 64 MiB on offer.
        EXPECT_LE(endless.taken, Console::max_line + 8192) << "read on past the line's limit";
    }
    // Tokens by the hundred thousand on one line, after lines that ran.
    std::string tokens = "pref Coins 1\nexpect pref Coins == 1\n";
    for (int i = 0; i < 100000; ++i) tokens += " 1";
    ConsoleRun many(tokens + "\n");
    EXPECT_EQ(many.status, 2);
    EXPECT_EQ(many.out.str(), "ok\n");
    EXPECT_EQ(many.err.str(), "line 3: a line longer than 65536 bytes\n");
    // A line of exactly the limit is a line like any other.
    ConsoleRun longest("pref K \"" + std::string(Console::max_line - 9, 'k') +
                       "\"\nexpect pref Coins == absent\n");
    // The opening takes 8 bytes and the closing quote 1, so with max_line - 9 letters the line is
    // exactly max_line, its newline not counted. Coins is absent although earlier runs set it, so
    // preferences do not pass from one console to the next.
    EXPECT_EQ(longest.status, 0) << longest.err.str().substr(0, 200);
}

TEST(SimMain, AFileThatCannotBeReadIsStatusTwoWithTheReason) {
    std::ostringstream out, err;
    const std::string dir = ::testing::TempDir();
    // A folder can be opened on Linux but not read, so the reason comes from the failed read.
    EXPECT_EQ(sim_main({dir}, out, err), 2);
    EXPECT_EQ(err.str(), "brisklane: cannot read " + dir + ": Is a directory\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(sim_main({"/proc/self/mem"}, out2, err2), 2);
    EXPECT_EQ(err2.str().rfind("brisklane: cannot read /proc/self/mem: ", 0), 0u) << err2.str();
    std::ostringstream out3, err3;
    // The newline inside the refused seed must be shown as \n, which keeps the message on one
    // line.
    EXPECT_EQ(sim_main({"--seed", "1\n2"}, out3, err3), 2);
    const std::string text = err3.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(err3.str().find("1\\n2"), std::string::npos) << err3.str();
}

}  // namespace
}  // namespace sim
