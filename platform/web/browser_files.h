#pragma once

#include <filesystem>
#include <string>

namespace bl {

/// A web page's files lie in a file system in memory: this hands the file at
/// `path`, just written with `bytes`, to the browser's storage, where it is
/// kept across reloads and laid out again when the page opens. Queued with the
/// frame's other writes; the frame's end commits them all at once.
void keep_in_browser_store(const std::filesystem::path& path, const std::string& bytes);

}  // namespace bl
