#pragma once

#include <filesystem>
#include <string_view>

namespace bl {

/// Makes a fresh, private directory `PREFIX-XXXXXX` under the system's
/// temporary directory (TMPDIR, else /tmp). Empty when none could be made.
std::filesystem::path make_temp_dir(std::string_view prefix);

}  // namespace bl
