#include "app/core/data_folder.h"

#include "app/core/printable.h"
#include "scenes/level_courses.h"

// Where this build came from; only an executable inside the build tree reads
// the source tree, never an installed one.
#ifndef BRISKLANE_BUILD_TREE
#define BRISKLANE_BUILD_TREE ""
#endif
#ifndef BRISKLANE_SOURCE_DATA
#define BRISKLANE_SOURCE_DATA ""
#endif

namespace app {

bl::DataFolder game_data_folder() {
    bl::DataFolderRules rules;
    rules.env_override = "BRISKLANE_DATA_DIR";
    rules.build_tree = BRISKLANE_BUILD_TREE;
    rules.source_data = BRISKLANE_SOURCE_DATA;
    rules.installed = "share/games/brisklane";
    return bl::find_data_folder(rules);
}

std::shared_ptr<const scenes::ShippedCourses> load_shipped_courses(std::string& error) {
    const bl::DataFolder data = game_data_folder();
    if (data.path.empty()) {
        error = "cannot find the game's data: " + data.found_by + " (set BRISKLANE_DATA_DIR to its folder)";
        return nullptr;
    }
    std::string why;
    auto courses = scenes::ShippedCourses::load(data.path / "courses", why);
    if (!courses) {
        const std::string from = data.found_by == "BRISKLANE_DATA_DIR"
                                     ? ", as BRISKLANE_DATA_DIR says)"
                                     : ", from " + data.found_by + "; BRISKLANE_DATA_DIR may name another)";
        // The folder may come from the environment, control characters and all.
        error = "a course the game ships is missing or damaged: " + why + " (the data folder is " +
                printable(data.path.string(), 4096, 4096) + from;
    }
    return courses;
}

}  // namespace app
