/*
 * Makes a new directory with a unique name and returns its path.
 */
#include "platform/io/temp_dir.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace bl {

std::filesystem::path make_temp_dir(std::string_view prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so name then holds the real path.
    if (::mkdtemp(name.data())) return name;
    return {};
}

}  // namespace bl
