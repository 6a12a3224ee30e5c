// Loads the game's data folder as a start-up does, from arbitrary bytes: the
// words before the first two NUL bytes are the folder's name as the
// environment gives it (a name of a folder beside the real one) and the
// executable's place, the rest the courses the game ships, one a NUL apart
// (gt-01 first). Whatever they hold, the game either has every level of
// both modes or stops with one printable line naming what is wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/data_folder.h"
#include "platform/io/data_folder.h"
#include "scenes/course_file.h"
#include "scenes/level_courses.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) std::abort();
}

const fuzz::ScratchDir& scratch() {
    static const fuzz::ScratchDir dir("brisklane-fuzz-data");
    return dir;
}

void check_line(const std::string& error) {
    check(!error.empty());
    for (char c : error) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    check(error.size() < 32768);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!scratch().ok() || size > (256u << 10)) return 0;
    std::vector<std::string> chunks(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) chunks.emplace_back();
        else chunks.back() += static_cast<char>(data[i]);
    }
    while (chunks.size() < 2) chunks.emplace_back();

    // Where the data is found: the environment's word wins when it is not empty.
    bl::DataFolderRules rules;
    rules.env_override = "BRISKLANE_DATA_DIR";
    rules.build_tree = "/build/tree";
    rules.source_data = "/source/data";
    rules.installed = "share/games/brisklane";
    const bl::DataFolder found = bl::find_data_folder(rules, chunks[1], chunks[0].c_str());
    if (!chunks[0].empty()) check(found.path == chunks[0] && found.found_by == "BRISKLANE_DATA_DIR");

    scratch().clear();
    const fs::path courses = scratch().path() / "courses";
    fs::create_directories(courses);
    std::size_t k = 2;
    for (scenes::CourseMode mode : {scenes::CourseMode::GT, scenes::CourseMode::MR})
        for (int level = 0; level < scenes::kLevelsPerMode && k < chunks.size(); ++level, ++k)
            std::ofstream(courses / scenes::shipped_course_file(mode, level), std::ios::binary) << chunks[k];

    // The folder's name may hold anything but a separator: a folder beside this one.
    std::string name = chunks[0];
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string folder = name.empty() ? scratch().path().string() : scratch().path().string() + name;
    setenv("BRISKLANE_DATA_DIR", folder.c_str(), 1);
    std::string error;
    const auto shipped = app::load_shipped_courses(error);
    unsetenv("BRISKLANE_DATA_DIR");
    if (!shipped) {
        check_line(error);
        return 0;
    }
    check(error.empty());
    for (scenes::CourseMode mode : {scenes::CourseMode::GT, scenes::CourseMode::MR})
        for (int level = 0; level < scenes::kLevelsPerMode; ++level)
            check(shipped->level(mode, level).mode == mode && !shipped->level(mode, level).pieces.empty());
    return 0;
}
