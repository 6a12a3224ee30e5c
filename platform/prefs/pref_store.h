#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bl {

/// The persistent preference store: 32-bit integers and strings under
/// case-sensitive keys. Reads and writes are in-memory; what was written is
/// handed to a background writer at the end of each frame and committed there,
/// so no disk work ever happens on a frame.
class PrefStore {
public:
    using Entry = std::variant<int, std::string>;

    /// A store that keeps everything in memory only (tests, benchmarks).
    static std::unique_ptr<PrefStore> in_memory();
    /// Opens or creates the store in `dir` (created if missing). A store file
    /// that cannot be opened or is corrupt is moved aside, never deleted; the
    /// reason goes to `notes`, and the store starts empty.
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& dir,
                                           std::vector<std::string>* notes = nullptr);

    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    /// The integer under `key`; `fallback` when absent or not an integer.
    int get_int(std::string_view key, int fallback = 0) const;
    void set_int(std::string_view key, int value);
    /// The string under `key`; `fallback` when absent or not a string.
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;
    void set_string(std::string_view key, std::string value);
    bool has(std::string_view key) const;
    /// Every stored key with its value, sorted by key.
    std::vector<std::pair<std::string, Entry>> entries() const;

    /// End of a frame: hand the frame's writes to the writer (never blocks on disk).
    void end_frame();
    /// Blocks until everything written so far is committed (quitting).
    void flush();

    struct Impl;

private:
    explicit PrefStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace bl
