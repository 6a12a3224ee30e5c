#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/level/replay.h"
#include "platform/io/file_shelf.h"

namespace bl {
class PrefStore;
}

namespace game {

/// The preference key of the best time of what `course` names.
std::string record_key(const ReplayCourse& course);

/// What the level runs of one app do with replays, an engine service set up
/// by the app: the replays folder they keep theirs in (and the ghost reads),
/// a replay the next run drives from, a file the next run's replay goes to,
/// and the best times that wait for their best runs to be on disk.
class ReplayDesk {
public:
    /// `shelf`: the replays folder; null keeps nothing and drives no ghost.
    /// `prefs`: the store the best times go to.
    explicit ReplayDesk(std::shared_ptr<bl::FileShelf> shelf, bl::PrefStore* prefs = nullptr)
        : shelf_(std::move(shelf)), prefs_(prefs) {}
    /// Finishes the replays folder's writes and counts the times waiting on them.
    ~ReplayDesk();
    ReplayDesk(const ReplayDesk&) = delete;
    ReplayDesk& operator=(const ReplayDesk&) = delete;

    bl::FileShelf* shelf() const { return shelf_.get(); }

    /// A new best time `ms` of what `course` names, with its best run's
    /// replay and ghost: the three are written together ("STEM.best.replay",
    /// ".best.ghost", ".best.time"), and the time counts in the store only
    /// once they are on disk (or could not be written, with a note): a kill
    /// in between leaves the old record with its old run, or the new run
    /// whose time the next start takes back. Without a shelf it counts at once.
    void keep_best(const ReplayCourse& course, int ms, std::string replay, std::string ghost);
    /// The best time under `key`, those still waiting counted.
    std::optional<int> best(std::string_view key) const;
    /// Once a frame, on the main thread: counts the best times whose runs
    /// are on disk; the first time the replays folder has been read, takes
    /// back the best times that the folder's best runs hold and the store
    /// does not (the game ended between the two). What it did, as lines
    /// for the log.
    std::vector<std::string> settle();
    /// With frames counting (headless runs, whose frames take no time), a
    /// frame that has best times waiting waits for their runs to be written,
    /// so that a record counts after the same frames however slow the disk.
    void set_frame_durability(bool on) { frame_durability_ = on; }

    /// The next level run drives from `replay`, ignoring the player's input;
    /// with `every_run`, every run after it too (watching a replay again).
    void drive_from(Replay replay, bool every_run) {
        drive_ = std::move(replay);
        drive_every_run_ = every_run;
    }
    /// The replay that the run now starting drives from, if any.
    std::optional<Replay> take_drive() {
        std::optional<Replay> r = drive_;
        if (!drive_every_run_) drive_.reset();
        return r;
    }

    /// The next level run's replay is also written to `file` when the run ends.
    void record_to(std::filesystem::path file) { record_ = std::move(file); }
    std::optional<std::filesystem::path> take_record() { return std::exchange(record_, std::nullopt); }

    /// Runs keep nothing: no record, no replay (a replay being watched).
    bool keep_nothing = false;
    /// The version written into every replay.
    std::string game_version = BRISKLANE_VERSION;

private:
    struct Held {
        std::string key;
        int ms = 0;
        std::uint64_t ticket = 0;
    };
    std::vector<std::string> take_back_records();

    std::shared_ptr<bl::FileShelf> shelf_;
    bl::PrefStore* prefs_ = nullptr;
    std::vector<Held> held_;
    bool taken_back_ = false;
    bool frame_durability_ = false;
    std::optional<Replay> drive_;
    bool drive_every_run_ = false;
    std::optional<std::filesystem::path> record_;
};

}  // namespace game
