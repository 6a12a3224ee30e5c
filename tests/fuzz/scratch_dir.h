#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/io/temp_dir.h"

namespace fuzz {

/// A folder of the fuzz target's own for the whole run, emptied by `clear`
/// before each input and removed at exit.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix) : path_(bl::make_temp_dir(prefix)) {}
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool ok() const { return !path_.empty(); }
    /// Empties the folder (links are removed, never followed).
    void clear() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(e.path(), ec);
    }

private:
    std::filesystem::path path_;
};

}  // namespace fuzz
