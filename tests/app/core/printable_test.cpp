/*
 * Checks that text from outside, such as a path in an environment variable, comes out of
 * printable() on one line with control characters and malformed UTF-8 spelled as visible escapes,
 * and cut to length. The last test follows such text through load_shipped_courses() into its error
 * message.
 */
#include "app/core/printable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/core/data_folder.h"

namespace app {
namespace {

TEST(Printable, ControlsAndStrayBytesAreWrittenOutAndTheRestKept) {
    // The explicit length 7 keeps the bytes after the NUL, and splitting the CSI literal stops the
    // \x9b escape from taking in the digits of "31m".
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain words", "plain words"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"esc\x1b[2J", "esc\\x1b[2J"},
        {std::string("nul\0cut", 7), "nul\\x00cut"},
        {"del\x7f", "del\\x7f"},
        // C1 controls, as UTF-8 (CSI, NEL) and as bare bytes of no UTF-8 at all.
        {"csi\xc2\x9b"
         "31m",
         "csi\\u009b31m"},
        {"nel\xc2\x85", "nel\\u0085"},
        {"raw\x9b\x85", "raw\\x9b\\x85"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"over\xc0\xaf", "over\\xc0\\xaf"},
        {"caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x9a\x97", "caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x9a\x97"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(Printable, LongWordsAndLongTextsAreCut) {
    EXPECT_EQ(printable(std::string(100, 'x') + " y", 10), std::string(10, 'x') + "... y");
    // Many short words: the whole stops at its own limit.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "ab ";
    const std::string shown = printable(many);
    // The text is cut at 1000 characters and "..." adds three.
    EXPECT_EQ(shown.size(), 1003u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(printable(many, 80, 5), "ab ab...");
}

TEST(StartUpError, AFolderFromTheEnvironmentIsShownOnOnePrintableLine) {
    const char* old = std::getenv("BRISKLANE_DATA_DIR");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("BRISKLANE_DATA_DIR",
           "/nowhere\n\x1b]0;owned\x07\xc2\x9b"
           "2J",
           1);
    std::string error;
    EXPECT_EQ(load_shipped_courses(error), nullptr);
    // Restored before the checks, so later tests see the original environment.
    if (old) setenv("BRISKLANE_DATA_DIR", saved.c_str(), 1);
    else unsetenv("BRISKLANE_DATA_DIR");
    EXPECT_NE(error.find("/nowhere\\n\\x1b]0;owned\\x07\\u009b2J"), std::string::npos) << error;
    for (char c : error) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << error;
    EXPECT_EQ(error.find("\xc2\x9b"), std::string::npos) << error;
}

}  // namespace
}  // namespace app
