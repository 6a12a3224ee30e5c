// The files the game installs beside itself: the manual page describes the
// options and sub-commands that --help lists, no more and no fewer, and the
// desktop entry, metadata, changelog and manual page name the game's own id
// and version, so a release cannot ship one of them stale.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/app/desktop/run_process.h"

namespace dist_test {
namespace {

using desktop_test::slurp;

const std::string dist = std::string(BRISKLANE_SOURCE_DIR) + "/dist/";

// Searching resumes after the inserted text, so a replacement that contains `from` is not replaced
// again. `from` must not be empty: an empty string is found at every position and the loop would
// not end.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

/// The manual page's text without its comments, font changes and escapes.
std::string man_text() {
    std::istringstream in(slurp(dist + "brisklane.6"));
    std::string line, text;
    while (std::getline(in, line)) {
        // A comment line is dropped whole, so an option named only there does not count as
        // documented.
        if (line.rfind(".\\\"", 0) == 0) continue;
        // With the fonts gone and the hyphens unescaped, \fB\-\-help\fR becomes --help, the form
        // options_in() looks for.
        for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) replace_all(line, font, "");
        replace_all(line, "\\-", "-");
        text += line + "\n";
    }
    return text;
}

bool lower(char c) { return c >= 'a' && c <= 'z'; }

/// Every "--word" of the text.
std::set<std::string> options_in(const std::string& text) {
    std::set<std::string> found;
    for (auto at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        // A bare "--", a ruled line of dashes or "--X" is no option.
        if (at + 2 >= text.size() || !lower(text[at + 2])) continue;
        auto end = at + 2;
        while (end < text.size() &&
               (lower(text[end]) || text[end] == '-' || (text[end] >= '0' && text[end] <= '9')))
            ++end;
        // The word stops at the first other character, so "--size=WxH" would be kept as "--size".
        found.insert(text.substr(at, end - at));
    }
    return found;
}

/// The words after "brisklane" on each usage line ("sim", "course check"; "" for none).
std::set<std::string> sub_commands_in(const std::string& usage) {
    std::set<std::string> found;
    std::istringstream in(usage);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w;
        if (!(words >> w)) continue;
        // The first usage line carries the label before the program name; a label alone on its
        // line is skipped.
        if (w == "usage:" && !(words >> w)) continue;
        if (w != "brisklane") continue;
        std::string joined;
        while (words >> w) {
            bool word = !w.empty();
            for (char c : w) word = word && lower(c);
            // The first word that is not all lower-case letters ends the sub-command: "brisklane
            // course check FILE" gives "course check", and "brisklane [options]" gives "".
            if (!word) break;
            joined += (joined.empty() ? "" : " ") + w;
        }
        found.insert(joined);
    }
    return found;
}

// The text from the heading up to the next heading, or to the end for the last section; empty when
// there is no such heading.
std::string section(const std::string& text, const std::string& name) {
    const auto start = text.find(".SH " + name + "\n");
    if (start == std::string::npos) return {};
    const auto end = text.find("\n.SH ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Looks one way only, so callers ask twice with the sets swapped. The empty sub-command is spelled
// out, or its absence would look like an empty result, which means nothing is missing.
std::string missing(const std::set<std::string>& from, const std::set<std::string>& in) {
    std::string out;
    for (const auto& s : from)
        if (!in.count(s)) out += (out.empty() ? "" : ", ") + (s.empty() ? "(no sub-command)" : s);
    return out;
}

TEST(InstalledFiles, TheManualPageAndHelpListTheSameOptionsAndSubCommands) {
#ifndef BRISKLANE_HAS_DESKTOP
    GTEST_SKIP() << "this build has no desktop front end, whose --help the manual page describes";
#endif
    desktop_test::Outcome help = desktop_test::run({BRISKLANE_EXE, "--help"}, {desktop_test::lsan_options()});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string man = man_text();
    ASSERT_FALSE(man.empty());

    const auto help_options = options_in(help.out), man_options = options_in(man);
    // Two empty lists would agree with each other, so a minimum shows that options were really
    // found.
    EXPECT_GE(help_options.size(), 5u) << help.out;
    EXPECT_EQ(missing(help_options, man_options), "") << "options --help lists that the manual page lacks";
    EXPECT_EQ(missing(man_options, help_options), "")
        << "options in the manual page that --help does not list";

    const auto help_commands = sub_commands_in(help.out);
    // Only the SYNOPSIS is read, because a line of prose starting with "brisklane" would be taken
    // for a sub-command.
    const auto man_commands = sub_commands_in(section(man, "SYNOPSIS"));
    EXPECT_TRUE(help_commands.count("sim")) << help.out;
    EXPECT_EQ(missing(help_commands, man_commands), "")
        << "sub-commands --help lists that the SYNOPSIS lacks";
    EXPECT_EQ(missing(man_commands, help_commands), "") << "sub-commands in the SYNOPSIS that --help lacks";
}

/// What follows the first `before` up to the next `after`.
std::string value_after(const std::string& text, const std::string& before, const std::string& after,
                        std::size_t from = 0) {
    const auto at = text.find(before, from);
    if (at == std::string::npos) return "(no " + before + ")";
    const auto start = at + before.size();
    // If `after` never comes, the count is still larger than what is left and substr stops at the
    // end of the text.
    return text.substr(start, text.find(after, start) - start);
}

TEST(InstalledFiles, TheDesktopFilesNameTheGamesIdAndVersion) {
    const std::string id = BRISKLANE_APP_ID;
    const std::string version = BRISKLANE_VERSION;

    const std::string entry = slurp(dist + id + ".desktop");
    ASSERT_FALSE(entry.empty()) << "no desktop entry named after the id " << id;
    // The window's class is set to the id; the desktop matches them up.
    EXPECT_EQ(value_after(entry, "\nStartupWMClass=", "\n"), id);
    EXPECT_EQ(value_after(entry, "\nIcon=", "\n"), id);

    const std::string meta = slurp(dist + id + ".metainfo.xml");
    ASSERT_FALSE(meta.empty()) << "no metadata named after the id " << id;
    EXPECT_EQ(value_after(meta, "<id>", "<"), id);
    EXPECT_EQ(value_after(meta, "<launchable type=\"desktop-id\">", "<"), id + ".desktop");
    // The newest release comes first.
    EXPECT_EQ(value_after(meta, "<release version=\"", "\""), version);

    const std::string changelog = slurp(dist + "changelog");
    // The entry must open the file, so the version read next is that of the topmost entry.
    EXPECT_EQ(changelog.rfind("brisklane (", 0), 0u) << changelog;
    EXPECT_EQ(value_after(changelog, "brisklane (", ")"), version);
    const std::string title = value_after(slurp(dist + "brisklane.6"), "\n.TH BRISKLANE 6 ", "\n");
    // The quotes are part of the search, so version 1.2 is not found inside "Brisklane 1.2.3".
    EXPECT_NE(title.find("\"Brisklane " + version + "\""), std::string::npos) << title;
}

TEST(InstalledFiles, EveryScreenshotTheMetadataListsIsCommittedAtItsSize) {
    const std::string meta = slurp(dist + BRISKLANE_APP_ID + ".metainfo.xml");
    const std::string tag = R"(<image type="source" width=")";
    int listed = 0;
    for (auto at = meta.find(tag); at != std::string::npos; at = meta.find(tag, at + 1)) {
        ++listed;
        // Both searches start at this image's tag, so each entry is paired with its own height and
        // file name.
        const std::string size =
            value_after(meta, tag, "\"", at) + "x" + value_after(meta, "height=\"", "\"", at);
        const std::string name = value_after(meta, "/screenshots/", "<", at);
        const std::string png = slurp(std::string(BRISKLANE_SOURCE_DIR) + "/docs/screenshots/" + name);
        // The PNG signature, the first chunk's length and type, and the width and height fill
        // exactly 24 bytes; the reads below rely on them being there.
        ASSERT_GE(png.size(), 24u) << name << " is not in docs/screenshots (scripts/screenshots.sh makes it)";
        auto be32 = [&](std::size_t i) {
            unsigned long v = 0;
            // Big-endian: bytes 0, 0, 5, 0 give 5 * 256 = 1280. The cast keeps a byte of 0x80 or
            // more from turning negative where char is signed.
            for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[i + k]);
            return std::to_string(v);
        };
        // Byte 0 of the signature is not a letter, so the comparison starts at byte 1.
        EXPECT_EQ(png.substr(1, 3), "PNG") << name;
        EXPECT_EQ(be32(16) + "x" + be32(20), size) << name;
    }
    // Without a match the loop checks nothing, and the test would pass on metadata with no
    // screenshots.
    EXPECT_GE(listed, 1) << "the metadata lists no screenshot";
}

}  // namespace
}  // namespace dist_test
