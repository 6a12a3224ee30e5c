#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/io/data_folder.h"

namespace scenes {
class ShippedCourses;
}

namespace app {

/// The game's read-only data: $BRISKLANE_DATA_DIR when set; the source
/// tree's data/ for an executable that lies in the build tree it was built
/// in; else the installed `<prefix>/share/games/brisklane` above the
/// executable's `<prefix>/games/`.
bl::DataFolder game_data_folder();

/// The shipped courses from the data folder's courses/, or null and the one
/// line that says which file is missing or refused and where the folder was
/// looked for.
std::shared_ptr<const scenes::ShippedCourses> load_shipped_courses(std::string& error);

}  // namespace app
