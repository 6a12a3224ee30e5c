#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace bl {

/// What `read_small_file` found: the bytes, or why there are none.
struct SmallFile {
    std::string bytes;
    std::string error;  ///< empty when `bytes` holds the whole file
    bool ok() const { return error.empty(); }
};

/// Reads a whole regular file of at most `max_bytes`, without waiting on
/// anything: a FIFO, a device or a folder is refused before a byte is read,
/// and a file larger than the limit is refused from its size (a file that
/// grows while it is read is refused too, never read without end).
/// `error` reads as a sentence without the file's name ("is not a regular
/// file", "is larger than 1048576 bytes", "cannot be opened: …").
SmallFile read_small_file(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace bl
