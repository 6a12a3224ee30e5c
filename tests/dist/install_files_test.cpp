// The files the game installs beside itself: the manual page describes the
// options and sub-commands that --help lists, no more and no fewer, and the
// desktop entry, metadata, changelog and manual page name the game's own id
// and version, so a release cannot ship one of them stale.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/app/desktop/run_process.h"

namespace dist_test {
namespace {

using desktop_test::slurp;

const std::string dist = std::string(BRISKLANE_SOURCE_DIR) + "/dist/";

/// The manual page's text without its comments, font changes and escapes.
std::string man_text() {
    std::istringstream in(slurp(dist + "brisklane.6"));
    std::string line, text;
    while (std::getline(in, line)) {
        if (line.rfind(".\\\"", 0) == 0) continue;
        line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        text += line + "\n";
    }
    return text;
}

std::set<std::string> options_in(const std::string& text) {
    std::set<std::string> found;
    const std::regex option(R"(--[a-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

/// The words after "brisklane" on each usage line ("sim", "course check"; "" for none).
std::set<std::string> sub_commands_in(const std::string& usage) {
    std::set<std::string> found;
    std::istringstream in(usage);
    std::string line;
    const std::regex usage_line(R"(^\s*(usage:\s*)?brisklane((\s+[a-z]+)*)(\s|$))");
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, usage_line)) continue;
        std::istringstream words(m[2].str());
        std::string w, joined;
        while (words >> w) joined += (joined.empty() ? "" : " ") + w;
        found.insert(joined);
    }
    return found;
}

std::string section(const std::string& text, const std::string& name) {
    const auto start = text.find(".SH " + name + "\n");
    if (start == std::string::npos) return {};
    const auto end = text.find("\n.SH ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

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
    EXPECT_GE(help_options.size(), 5u) << help.out;
    EXPECT_EQ(missing(help_options, man_options), "") << "options --help lists that the manual page lacks";
    EXPECT_EQ(missing(man_options, help_options), "")
        << "options in the manual page that --help does not list";

    const auto help_commands = sub_commands_in(help.out);
    const auto man_commands = sub_commands_in(section(man, "SYNOPSIS"));
    EXPECT_TRUE(help_commands.count("sim")) << help.out;
    EXPECT_EQ(missing(help_commands, man_commands), "")
        << "sub-commands --help lists that the SYNOPSIS lacks";
    EXPECT_EQ(missing(man_commands, help_commands), "") << "sub-commands in the SYNOPSIS that --help lacks";
}

std::string first_match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return "(not found: " + pattern + ")";
    return m[1].str();
}

TEST(InstalledFiles, TheDesktopFilesNameTheGamesIdAndVersion) {
    const std::string id = BRISKLANE_APP_ID;
    const std::string version = BRISKLANE_VERSION;

    const std::string entry = slurp(dist + id + ".desktop");
    ASSERT_FALSE(entry.empty()) << "no desktop entry named after the id " << id;
    // The window's class is set to the id; the desktop matches them up.
    EXPECT_EQ(first_match(entry, R"(\nStartupWMClass=(.*)\n)"), id);
    EXPECT_EQ(first_match(entry, R"(\nIcon=(.*)\n)"), id);

    const std::string meta = slurp(dist + id + ".metainfo.xml");
    ASSERT_FALSE(meta.empty()) << "no metadata named after the id " << id;
    EXPECT_EQ(first_match(meta, R"(<id>([^<]*)</id>)"), id);
    EXPECT_EQ(first_match(meta, R"re(<launchable type="desktop-id">([^<]*)</launchable>)re"),
              id + ".desktop");
    // The newest release comes first.
    EXPECT_EQ(first_match(meta, R"re(<release version="([^"]*)")re"), version);

    EXPECT_EQ(first_match(slurp(dist + "changelog"), R"(^brisklane \(([^)]*)\))"), version);
    EXPECT_EQ(first_match(slurp(dist + "brisklane.6"), R"re(\n\.TH BRISKLANE 6 \S+ "Brisklane ([^"]*)")re"),
              version);
}

TEST(InstalledFiles, EveryScreenshotTheMetadataListsIsCommittedAtItsSize) {
    const std::string meta = slurp(dist + BRISKLANE_APP_ID + ".metainfo.xml");
    const std::regex image(
        R"re(<image type="source" width="(\d+)" height="(\d+)">[^<]*/screenshots/([^<]+)</image>)re");
    int listed = 0;
    for (auto it = std::sregex_iterator(meta.begin(), meta.end(), image); it != std::sregex_iterator();
         ++it) {
        ++listed;
        const std::string name = (*it)[3].str();
        const std::string png = slurp(std::string(BRISKLANE_SOURCE_DIR) + "/docs/screenshots/" + name);
        ASSERT_GE(png.size(), 24u) << name << " is not in docs/screenshots (scripts/screenshots.sh makes it)";
        auto be32 = [&](std::size_t at) {
            return static_cast<unsigned long>(static_cast<unsigned char>(png[at])) << 24 |
                   static_cast<unsigned long>(static_cast<unsigned char>(png[at + 1])) << 16 |
                   static_cast<unsigned long>(static_cast<unsigned char>(png[at + 2])) << 8 |
                   static_cast<unsigned long>(static_cast<unsigned char>(png[at + 3]));
        };
        EXPECT_EQ(png.substr(1, 3), "PNG") << name;
        EXPECT_EQ(std::to_string(be32(16)) + "x" + std::to_string(be32(20)),
                  (*it)[1].str() + "x" + (*it)[2].str())
            << name;
    }
    EXPECT_GE(listed, 1) << "the metadata lists no screenshot";
}

}  // namespace
}  // namespace dist_test
