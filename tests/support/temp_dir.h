#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/io/temp_dir.h"

namespace bl::test {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it at the end.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "brisklane-test") : path_(make_temp_dir(prefix)) {}
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool ok() const { return !path_.empty(); }

private:
    std::filesystem::path path_;
};

}  // namespace bl::test
