// The desktop settings file as the game loads it: a damaged file is set
// aside (every one kept), one the game cannot read is left as it is.
#include "app/desktop/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LoadSettings, AFileThatCannotBeReadIsLeftAsItIs) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& file);
        const char* reason;
    } cases[] = {
        // A file whose every read fails (as a failing disk's would).
        {"unreadable", [](const fs::path& f) { fs::create_symlink("/proc/self/mem", f); },
         "cannot be read ("},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "(it is not a file)"},
        {"a dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone", f); },
         "(it is a link to nothing)"},
        // Without the right to read it (only where permissions bind: not as root).
        {"no permission",
         [](const fs::path& f) {
             std::ofstream(f) << "window_width = 1600\n";
             fs::permissions(f, fs::perms::none);
         },
         "cannot be read ("},
    };
    for (const Case& c : cases) {
        bl::test::TempDir dir;
        const fs::path file = dir.path() / settings_file_name;
        c.make(file);
        if (std::string(c.what) == "no permission" && ::access(file.c_str(), R_OK) == 0) continue;
        const LoadedSettings loaded = load_settings(file);
        EXPECT_TRUE(loaded.left_alone) << c.what;
        EXPECT_EQ(loaded.settings, Settings{}) << c.what;
        EXPECT_NE(loaded.problem.find(c.reason), std::string::npos) << c.what << ": " << loaded.problem;
        EXPECT_NE(loaded.problem.find("the file is left as it is"), std::string::npos) << loaded.problem;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "desktop-settings.txt.bad"))) << c.what;
        EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << c.what;
    }
}

TEST(LoadSettings, EveryDamagedFileIsKeptBesideTheOthers) {
    bl::test::TempDir dir;
    const fs::path file = dir.path() / settings_file_name;
    const std::vector<std::string> damaged = {"window_width = lots\n", "fullscreen = 7\n",
                                              "no equals sign\n"};
    const std::vector<std::string> kept_as = {"desktop-settings.txt.bad", "desktop-settings.txt.bad.1",
                                              "desktop-settings.txt.bad.2"};
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged[i];
        const LoadedSettings loaded = load_settings(file);
        EXPECT_FALSE(loaded.left_alone);
        EXPECT_NE(loaded.problem.find("is corrupt"), std::string::npos) << loaded.problem;
        EXPECT_NE(loaded.problem.find(kept_as[i]), std::string::npos) << loaded.problem;
        EXPECT_EQ(slurp(file), format_settings(Settings{}));
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) EXPECT_EQ(slurp(dir.path() / kept_as[i]), damaged[i]);
    // A sound file is read as it is and moves nothing.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "window_width = 1600\n";
    const LoadedSettings good = load_settings(file);
    EXPECT_EQ(good.problem, "");
    EXPECT_EQ(good.settings.window_width, 1600);
    EXPECT_FALSE(fs::exists(dir.path() / "desktop-settings.txt.bad.3"));
}

}  // namespace
}  // namespace desktop
