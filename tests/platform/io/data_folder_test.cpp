/*
 * Checks how find_data_folder picks the data folder from fixed rules, an executable path and an
 * override value, and that executable_path names a real file. The executables in the lookup cases
 * are plain text handed in, so the results do not depend on where the test itself runs.
 */
#include "platform/io/data_folder.h"

#include <gtest/gtest.h>

namespace {

bl::DataFolderRules rules() {
    bl::DataFolderRules r;
    r.env_override = "APP_DATA_DIR";
    r.build_tree = "/src/app/build/dev";
    r.source_data = "/src/app/data";
    r.installed = "share/games/app";
    return r;
}

// An empty override counts as unset. The installed folder hangs off the parent of the executable's
// directory: /usr/games/app gives /usr, then /usr/share/games/app. The build tree matches by whole
// path components after ".." is resolved, so build/dev-other is outside build/dev.
TEST(DataFolder, TheEnvironmentFirstThenTheBuildTreeThenTheInstallation) {
    struct Case {
        const char* exe;
        const char* env;
        const char* path;
        const char* by;
    } cases[] = {
        {"/usr/games/app", "/opt/mine", "/opt/mine", "APP_DATA_DIR"},
        {"/src/app/build/dev/tests/app_tests", "", "/src/app/data", "the build tree"},
        {"/src/app/build/dev/app", nullptr, "/src/app/data", "the build tree"},
        {"/src/app/build/dev/../dev/app", nullptr, "/src/app/data", "the build tree"},
        // Installed, under any prefix or staging root: never the source tree.
        {"/usr/games/app", nullptr, "/usr/share/games/app", "the installation"},
        {"/usr/local/games/app", nullptr, "/usr/local/share/games/app", "the installation"},
        {"/tmp/stage/usr/games/app", nullptr, "/tmp/stage/usr/share/games/app", "the installation"},
        {"/src/app/build/dev-other/app", nullptr, "/src/app/build/share/games/app", "the installation"},
        {"/src/app/build/app", nullptr, "/src/app/share/games/app", "the installation"},
    };
    for (const Case& c : cases) {
        bl::DataFolder f = bl::find_data_folder(rules(), c.exe, c.env);
        EXPECT_EQ(f.path, std::filesystem::path(c.path)) << c.exe;
        EXPECT_EQ(f.found_by, c.by) << c.exe;
    }
}

TEST(DataFolder, AnUnknownExecutableGivesNoFolderRatherThanAGuess) {
    bl::DataFolder f = bl::find_data_folder(rules(), "", nullptr);
    EXPECT_TRUE(f.path.empty());
    // Even without a folder, found_by holds text.
    EXPECT_FALSE(f.found_by.empty());
    // A relative path cannot be placed under any prefix, so it counts as unknown too.
    EXPECT_TRUE(bl::find_data_folder(rules(), "relative/app", nullptr).path.empty());
    // The override still works without one.
    EXPECT_EQ(bl::find_data_folder(rules(), "", "/data").path, std::filesystem::path("/data"));
}

TEST(DataFolder, TheRunningExecutableIsKnown) {
    const std::filesystem::path exe = bl::executable_path();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(exe));
}

}  // namespace
