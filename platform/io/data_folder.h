#pragma once

#include <filesystem>
#include <string>

namespace bl {

/// The executable's own file, from the running process (symbolic links
/// resolved); empty when the system cannot tell.
std::filesystem::path executable_path();

/// Where an application looks for its read-only data (the files it ships).
struct DataFolderRules {
    /// An environment variable that, when set and not empty, names the folder.
    std::string env_override;
    /// A build that was not installed: an executable under `build_tree` takes
    /// its data from `source_data`. Empty: no such build is known.
    std::filesystem::path build_tree;
    std::filesystem::path source_data;
    /// The installed layout, relative to the prefix above the executable's
    /// folder: `<prefix>/games/app` reads `<prefix>/<installed>`, e.g.
    /// "share/games/app". The prefix is found from where the executable lies,
    /// so a relocated installation (a staging root, another prefix) still
    /// finds its own data and never a source tree.
    std::filesystem::path installed;
};

/// The folder the rules give for the executable at `exe`, and how it was
/// found (for messages: "BRISKLANE_DATA_DIR", "the build tree", "the
/// installation"). The folder is not checked for existence; it is empty
/// when the executable's place is unknown and no override is set.
struct DataFolder {
    std::filesystem::path path;
    std::string found_by;
};
DataFolder find_data_folder(const DataFolderRules& rules, const std::filesystem::path& exe,
                            const char* env_value);

/// The same for the running process: its executable and its environment.
DataFolder find_data_folder(const DataFolderRules& rules);

}  // namespace bl
