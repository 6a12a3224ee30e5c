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
    /// Opens or creates the store in `dir` (created if missing). A damaged
    /// store file is moved aside, never deleted, and the store starts empty. A
    /// sound file that cannot be written now (permissions, a read-only disk,
    /// no space) stays where it is and is read when it can be, its log
    /// included; writes are then kept and tried again every few seconds, new
    /// ones or not, so that saving resumes once the disk allows. On a disk
    /// short of space the log is copied back into the file early, and cut
    /// when the disk is full. Each of these goes to `notes`.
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

    /// End of a frame: hand the frame's writes to the writer. Never waits for
    /// the disk, unless frames count for durability (below).
    void end_frame();
    /// Blocks until everything written so far has been tried (quitting).
    void flush();
    /// With frames counting, the end of a frame also waits until the writes of
    /// the frame before are committed, so that a value handed over at the end
    /// of a frame is on disk before the frame after next starts, however fast
    /// frames follow each other (the console's frames take no wall-clock time).
    void set_frame_durability(bool on);

    /// Why progress cannot be saved just now, as one line (a failing disk, a
    /// read-only store); empty while saving works or for an in-memory store.
    std::string problem() const;
    /// What has not reached the disk after the last attempt: "N values (KEY,
    /// ...)", or empty. Asked after `flush` when quitting.
    std::string unsaved() const;

    struct Impl;

private:
    explicit PrefStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace bl
