// The course file reader: what a good file holds, and the one line it gives
// for the first problem of a bad one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "scenes/course_file.h"
#include "tests/support/temp_dir.h"

namespace {

using scenes::CourseMode;
using scenes::Piece;

const char* const kGood =
    "brisklane-course 1          # format and its version\n"
    "name \"Canyon Run\"           # shown to the player\n"
    "mode gt\n"
    "width 14\n"
    "straight 30\n"
    "block -0.5\n"
    "\n"
    "pool 0.7 20\n"
    "checkpoint\n"
    "turn 90 40\n"
    "straight 20\n";

// Six pieces come out of eleven lines: the header, the three settings and the blank line yield
// none, while block and checkpoint count as pieces just like the stretches of road.
TEST(CourseReader, ReadsTheContractsExample) {
    scenes::CourseRead r = scenes::parse_course(kGood, "course.txt");
    ASSERT_TRUE(r.course) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.course->name, "Canyon Run");
    EXPECT_EQ(r.course->mode, CourseMode::GT);
    EXPECT_EQ(r.course->width, 14);
    ASSERT_EQ(r.course->pieces.size(), 6u);
    const Piece& pool = r.course->pieces[2];
    EXPECT_EQ(pool.kind, Piece::Kind::Pool);
    // 0.7 has no exact binary form, so this compares with a tolerance of a few float steps; whole
    // numbers such as 20 and 90 are exact and can use plain equality.
    EXPECT_FLOAT_EQ(pool.a, 0.7f);
    EXPECT_EQ(pool.b, 20);
    // A piece remembers the line it came from in the file, counted from 1 with blank lines
    // included, not its place in the list of pieces.
    EXPECT_EQ(pool.line, 8);
    EXPECT_EQ(r.course->pieces[4].kind, Piece::Kind::Turn);
    EXPECT_EQ(r.course->pieces[4].a, 90);
    EXPECT_EQ(r.course->pieces[4].b, 40);
}

// The values sit on the inclusive ends of their ranges, such as a turn of -180 or a radius of 8,
// where a comparison that is too strict would refuse them. The refusal table further down holds
// values just past many of these same ends, so the two together pin each such limit from both
// sides.
TEST(CourseReader, EveryPieceAndTheirLimitsRoundTrip) {
    const std::string text =
        "brisklane-course 1\nname \"Edges – ünïcödé 🚗\"\nmode mr\nwidth 4\n"
        "straight 500\nslope 200 -50\nslope 0.001 50\nturn -180 8\nturn 180 500\ngap 1 -50\ngap 60 50\n"
        "checkpoint\nblock -1\nsaw 1\nlift 0 720\nlift -1 0\nsweeper 0 -1\nwindmill 720 1\n"
        "pool 1 200\npool -1 1\n"
        // Smaller than any float but the denormals: still more than 0, and written back without an exponent.
        "straight 0.00000000000000000000000000000000000000000004\n";
    scenes::CourseRead r = scenes::parse_course(text, "edges.course");
    ASSERT_TRUE(r.course) << r.error;
    EXPECT_EQ(r.course->pieces.size(), 17u);
    EXPECT_GT(r.course->pieces.back().a, 0);
    // The formatter has to write plain decimals however small the value is, because the reader
    // takes no exponents: a length written as 4e-44 would make a file that cannot be read back.
    EXPECT_TRUE(scenes::format_course(*r.course).ends_with(
        "\nstraight 0.00000000000000000000000000000000000000000004\n"))
        << scenes::format_course(*r.course);
    EXPECT_EQ(r.course->name, "Edges – ünïcödé 🚗");
    // Parse, format, parse and format again. Equal texts cover the name, mode and width as well;
    // the loop then compares the numbers exactly, which shows that the formatter writes enough
    // digits for each float to come back unchanged.
    scenes::CourseRead again = scenes::parse_course(scenes::format_course(*r.course), "edges.course");
    ASSERT_TRUE(again.course) << again.error;
    EXPECT_EQ(scenes::format_course(*again.course), scenes::format_course(*r.course));
    ASSERT_EQ(again.course->pieces.size(), r.course->pieces.size());
    for (std::size_t i = 0; i < r.course->pieces.size(); ++i) {
        EXPECT_EQ(again.course->pieces[i].kind, r.course->pieces[i].kind);
        EXPECT_EQ(again.course->pieces[i].a, r.course->pieces[i].a);
        EXPECT_EQ(again.course->pieces[i].b, r.course->pieces[i].b);
    }
}

// Each tolerance is tried together with the others, so a failure here needs its message to tell
// which one broke.
TEST(CourseReader, AcceptsWhatEditorsWrite) {
    // A byte-order mark, CRLF line ends, tabs, no name (the file's stem
    // names it), no newline at the end, a comment right after a word.
    scenes::CourseRead r = scenes::parse_course(
        "\xEF\xBB\xBF# my course\r\nbrisklane-course 1\r\nmode\tgt\r\nwidth 12#metres\r\n\tstraight  .5\r\n"
        "straight 5.\r\nname2\r\n",
        "dir/Track #3.course");
    EXPECT_EQ(r.error, "dir/Track #3.course: line 7: unknown statement 'name2'");
    r = scenes::parse_course(
        "brisklane-course 1\r\nmode\tgt\r\nwidth 12#metres\r\n\tstraight  .5\r\nstraight 5.",
        "dir/Track #3.course");
    ASSERT_TRUE(r.course) << r.error;
    // The name comes from the path given to the parser: the folder and the extension go, and the #
    // stays because a file name is not course text. No file of that name has to exist.
    EXPECT_EQ(r.course->name, "Track #3");
    EXPECT_EQ(r.course->pieces.size(), 2u);
    EXPECT_EQ(r.course->pieces[0].a, 0.5f);
    // A # inside the name is part of it.
    r = scenes::parse_course("brisklane-course 1\nname \"No #1\" # the best\nmode mr\nwidth 8\nstraight 10\n",
                             "x");
    ASSERT_TRUE(r.course) << r.error;
    EXPECT_EQ(r.course->name, "No #1");
}

// Both members are C strings, so a text ends at its first NUL. Inputs that contain one cannot go
// in this table and have tests of their own below, built as std::string with a length.
struct Bad {
    const char* text;
    const char* error;
};

// Test listings show the text, not its bytes.
void PrintTo(const Bad& b, std::ostream* os) { *os << testing::PrintToString(std::string(b.text)); }

class CourseReaderRefuses : public testing::TestWithParam<Bad> {};

// The whole message is compared, so its wording, its line number and the choice of the first
// problem are all fixed; changing a message in the reader means changing its row here.
TEST_P(CourseReaderRefuses, WithTheLineOfTheFirstProblem) {
    const Bad& b = GetParam();
    scenes::CourseRead r = scenes::parse_course(b.text, "course.txt");
    EXPECT_FALSE(r.course);
    EXPECT_EQ(r.error, b.error);
}

#define H "brisklane-course 1\n"
#define HMW "brisklane-course 1\nmode gt\nwidth 12\n"

INSTANTIATE_TEST_SUITE_P(
    Files, CourseReaderRefuses,
    testing::Values(
        // The contract's examples.
        Bad{HMW "straight 10\nstraight 10\n\nturn 90\n", "course.txt: line 7: turn needs 2 numbers, got 1"},
        Bad{"brisklane-course 1\nmode gt\nwidth 2\n", "course.txt: line 3: width 2 is outside 4 to 30"},
        Bad{"hello\n", "course.txt: line 1: not a course file (expected \"brisklane-course 1\")"},
        // The file as a whole.
        Bad{"", "course.txt: line 1: the file is empty"},
        Bad{"\n\n  \n", "course.txt: line 1: the file is empty"},
        Bad{"# only a comment\n\n",
            "course.txt: line 2: not a course file (expected \"brisklane-course 1\"), only blank lines and "
            "comments"},
        Bad{"brisklane-course 2\n",
            "course.txt: line 1: format version 2 is not one this game reads (expected \"brisklane-course "
            "1\")"},
        Bad{"brisklane-course\n",
            "course.txt: line 1: brisklane-course needs 1 number, its format version (\"brisklane-course "
            "1\")"},
        Bad{HMW "brisklane-course 1\n", "course.txt: line 4: a second header (the first is on line 1)"},
        Bad{H "mode gt\nstraight 10\n",
            "course.txt: line 3: no width before the first piece (add a road width such as \"width 12\")"},
        Bad{H "width 9\nstraight 10\n",
            "course.txt: line 3: no mode before the first piece (add \"mode gt\" or \"mode mr\" after the "
            "header)"},
        Bad{H "width 9\n", "course.txt: line 2: the course has no mode (add \"mode gt\" or \"mode mr\")"},
        Bad{H "mode mr\n\n",
            "course.txt: line 3: the course has no width (add a road width such as \"width 12\")"},
        Bad{HMW, "course.txt: line 3: the course has no pieces"},
        // Settings.
        Bad{HMW "mode mr\n", "course.txt: line 4: a second mode (the first is on line 2)"},
        Bad{HMW "straight 5\nname \"Late\"\n",
            "course.txt: line 5: name must come before the first piece (line 4)"},
        Bad{H "mode GT\n", "course.txt: line 2: mode needs gt or mr, got 'GT'"},
        Bad{H "mode\n", "course.txt: line 2: mode needs gt or mr"},
        Bad{H "name Canyon\n",
            "course.txt: line 2: name needs its text in double quotes, e.g. name \"Canyon Run\""},
        Bad{H "name \"\"\n", "course.txt: line 2: the name is empty"},
        Bad{H "name \"12345678901234567890123456789012345678901\"\n",
            "course.txt: line 2: the name has 41 characters, at most 40"},
        Bad{H "name \"tab\there\"\n", "course.txt: line 2: the name holds a control character"},
        Bad{H "name \"open\n", "course.txt: line 2: a quoted text without its closing \""},
        Bad{H "width 4.5 5\n", "course.txt: line 2: width needs 1 number, got 2"},
        Bad{H "width 30.01\n", "course.txt: line 2: width 30.01 is outside 4 to 30"},
        // Statements and words.
        Bad{HMW "Straight 10\n", "course.txt: line 4: 'Straight': words are lowercase (write 'straight')"},
        Bad{HMW "loop 10\n", "course.txt: line 4: unknown statement 'loop'"},
        Bad{HMW "checkpoint 1\n", "course.txt: line 4: checkpoint takes no numbers, got 1"},
        Bad{HMW "straight\n", "course.txt: line 4: straight needs 1 number, got 0"},
        Bad{HMW "\"straight\" 10\n", "course.txt: line 4: a statement starts with a word, not a quoted text"},
        // Numbers.
        Bad{HMW "straight ten\n",
            "course.txt: line 4: straight: 'ten' is not a number (write decimals such as 30, -0.5 or 12.25)"},
        Bad{HMW "straight 1e3\n",
            "course.txt: line 4: straight: '1e3' is not a number (write decimals such as 30, -0.5 or 12.25)"},
        Bad{HMW "straight inf\n",
            "course.txt: line 4: straight: 'inf' is not a number (write decimals such as 30, -0.5 or 12.25)"},
        Bad{HMW "straight nan\n",
            "course.txt: line 4: straight: 'nan' is not a number (write decimals such as 30, -0.5 or 12.25)"},
        Bad{HMW "straight 0x10\n",
            "course.txt: line 4: straight: '0x10' is not a number (write decimals such as 30, -0.5 or "
            "12.25)"},
        Bad{HMW "straight -\n",
            "course.txt: line 4: straight: '-' is not a number (write decimals such as 30, -0.5 or 12.25)"},
        Bad{HMW "straight 1.2.3\n",
            "course.txt: line 4: straight: '1.2.3' is not a number (write decimals such as 30, -0.5 or "
            "12.25)"},
        Bad{HMW "straight "
                "1000000000000000000000000000000000000000000000000000000000000000000000000000000000\n",
            "course.txt: line 4: straight: 10000000000000000000000000000000… is not a finite number"},
        Bad{HMW "straight 0\n",
            "course.txt: line 4: straight length 0 is outside 0 to 500 (it must be more than 0)"},
        Bad{HMW "straight 0.0000000000000000000000000000000000000000000000000001\n",
            "course.txt: line 4: straight length 0.000000000000000000000000000000… is outside 0 to 500 (it "
            "must be "
            "more than 0)"},
        Bad{HMW "straight 500.5\n", "course.txt: line 4: straight length 500.5 is outside 0 to 500"},
        Bad{HMW "slope 20 51\n", "course.txt: line 4: slope rise 51 is outside -50 to 50"},
        Bad{HMW "turn 0 40\n", "course.txt: line 4: turn degrees 0 must not be 0"},
        Bad{HMW "turn -181 40\n", "course.txt: line 4: turn degrees -181 is outside -180 to 180"},
        Bad{HMW "turn 90 7.9\n", "course.txt: line 4: turn radius 7.9 is outside 8 to 500"},
        Bad{HMW "gap 0.5 0\n", "course.txt: line 4: gap length 0.5 is outside 1 to 60"},
        Bad{HMW "block 1.5\n", "course.txt: line 4: block place 1.5 is outside -1 to 1"},
        Bad{HMW "lift 0 721\n", "course.txt: line 4: lift speed 721 is outside 0 to 720"},
        Bad{HMW "sweeper 90 0\n", "course.txt: line 4: sweeper side 0 must be -1 (left) or 1 (right)"},
        Bad{HMW "windmill -5 1\n", "course.txt: line 4: windmill speed -5 is outside 0 to 720"},
        Bad{HMW "pool 0 0.5\n", "course.txt: line 4: pool length 0.5 is outside 1 to 200"},
        // Text that is not text.
        Bad{HMW "straight 10\xff\n", "course.txt: line 4: text that is not UTF-8 (byte 0xFF at column 12)"},
        Bad{H "name \"\xC0\xAF\"\n", "course.txt: line 2: text that is not UTF-8 (byte 0xC0 at column 7)"},
        Bad{H "name \"\xED\xA0\x80\"\n",
            "course.txt: line 2: text that is not UTF-8 (byte 0xED at column 7)"},
        Bad{HMW "straight 10\x1b[2J\n", "course.txt: line 4: a control character (U+001B) at column 12"},
        Bad{HMW "straight 10\rstraight 5\n", "course.txt: line 4: a control character (U+000D) at column 12"},
        Bad{HMW "unknown\xC2\x85\n", "course.txt: line 4: a control character (U+0085) at column 8"}));

// The text begins as a valid course, so the refusal has to come from the bytes themselves and not
// from a missing header.
TEST(CourseReader, RefusesABinaryFileAtItsFirstBadLine) {
    std::string bin = "brisklane-course 1\nmode gt\n";
    // The 16 bytes are counted out because the literal contains NULs, at which a plain C string
    // would end. The byte 0x89 cannot start a UTF-8 character and comes before the control
    // characters and NULs, so it is the problem that gets reported, ahead of the missing width
    // too.
    bin += std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    scenes::CourseRead r = scenes::parse_course(bin, "pic.png");
    EXPECT_EQ(r.error, "pic.png: line 3: text that is not UTF-8 (byte 0x89 at column 1)");
}

TEST(CourseReader, NULInTheMiddleOfTheTextIsCaught) {
    // The explicit length keeps the NUL in the string; built from the pointer alone, the text
    // would stop before it and read as a valid course. The reader must therefore go by the
    // string's size and not look for a terminator.
    const std::string text("brisklane-course 1\nmode gt\nwidth 9\nstraight 1\0 0\n", 46);
    EXPECT_EQ(scenes::parse_course(text, "c").error, "c: line 4: a NUL byte: this is not a text file");
}

TEST(CourseReader, AThousandPiecesAndNoMore) {
    std::string text = HMW;
    for (int i = 0; i < 1000; ++i) text += "block 0\n";
    scenes::CourseRead r = scenes::parse_course(text, "c");
    ASSERT_TRUE(r.course) << r.error;
    EXPECT_EQ(r.course->pieces.size(), 1000u);
    text += "block 0\n";
    EXPECT_EQ(scenes::parse_course(text, "c").error, "c: line 1004: more than 1000 pieces");
}

// Messages quote the offending word between single quotes, so a quote or backslash inside it is
// escaped to keep its end recognisable: the word 'x\y is shown as \'x\\y.
TEST(CourseReader, MessagesShowHostileTextSafely) {
    // Terminal escapes and quotes in a word come out as escapes, and long words are cut.
    scenes::CourseRead r = scenes::parse_course(HMW "straight 'x\\y\n", "c");
    EXPECT_EQ(r.error,
              "c: line 4: straight: '\\'x\\\\y' is not a number (write decimals such as 30, -0.5 or 12.25)");
    // Three cases of the helper on its own: a control character becomes its code point, a byte
    // that is not valid UTF-8 becomes its hex value, and text over the given limit is cut there
    // and marked with an ellipsis, which comes on top of the limit.
    EXPECT_EQ(scenes::printable("a\x1b[31mb"), "a\\u001B[31mb");
    EXPECT_EQ(scenes::printable("\xff"), "\\xFF");
    EXPECT_EQ(scenes::printable(std::string(100, 'x'), 3), "xxx…");
}

TEST(CourseReader, FilesAreReadOnlyWhenTheyAreSmallRegularFiles) {
    bl::test::TempDir dir;
    const auto good = dir.path() / "good.course";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(good) << kGood;
    scenes::CourseRead r = scenes::read_course_file(good);
    ASSERT_TRUE(r.course) << r.error;
    EXPECT_EQ(r.course->name, "Canyon Run");

    const auto missing = dir.path() / "missing.course";
    // The message starts with the full path as it was passed in, while a course without a name
    // takes only the stem.
    EXPECT_EQ(scenes::read_course_file(missing).error,
              missing.string() + ": line 1: the file does not exist");
    EXPECT_EQ(scenes::read_course_file(dir.path()).error,
              dir.path().string() + ": line 1: the file is a folder, not a file");

    const auto big = dir.path() / "big.course";
    {
        // The inner block closes the stream, so the whole file is on disk before its size matters.
        std::ofstream out(big);
        out << kGood;
        // The padding is one long comment after a valid course, so nothing but the size can be the
        // reason for refusing it. The filler alone equals the limit, and the course in front of it
        // takes the file over.
        out << std::string(scenes::kMaxCourseFileBytes, '#');
    }
    EXPECT_EQ(scenes::read_course_file(big).error, big.string() + ": line 1: the file is larger than 1 MiB");

    // A FIFO with no writer would block a plain open: it is refused at once.
    const auto fifo = dir.path() / "fifo.course";
    // Asserted, because without the FIFO the next check would meet a missing file and fail with a
    // misleading message.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(scenes::read_course_file(fifo).error,
              fifo.string() + ": line 1: the file is not a regular file");
    // A device that never reaches an end of file: reading it to the end would not finish, so it
    // has to be refused by its type before its content is read.
    EXPECT_EQ(scenes::read_course_file("/dev/zero").error,
              "/dev/zero: line 1: the file is not a regular file");
}

}  // namespace
