#pragma once

#include <filesystem>
#include <string>

namespace bl {

/// Whether `path` lies strictly inside the folder `dir`, component by
/// component (both absolute and canonical).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& dir);

/// Why `path`, a file or folder that belongs inside `root`, must not be
/// followed: "a link to nothing" or "a link out of the data directory".
/// Empty when it is missing, no link, or a link to somewhere inside `root`.
std::string link_out_of(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace bl
