#pragma once

#include <cstddef>
#include <cstdint>

namespace bl::test {

/// A disk of a given size, as SQLite in this process sees it: while the
/// object lives, SQLite's default file system is one that counts the bytes
/// of every file it opens and fails a write that would take more than the
/// size with SQLITE_FULL, as a full disk does. Space can be taken away and
/// given back at any time. Tests need no root and no small file system.
class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    /// The disk's size from now on (it may be less than what is used).
    void resize(std::uint64_t bytes);
    /// Bytes held by the files SQLite has opened on it (and not deleted).
    std::uint64_t used() const;
    /// Writes refused for want of space so far.
    std::size_t refused() const;
};

}  // namespace bl::test
