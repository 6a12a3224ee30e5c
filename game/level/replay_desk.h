#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/level/replay.h"
#include "platform/io/file_shelf.h"

namespace game {

/// What the level runs of one app do with replays, an engine service set up
/// by the app: the replays folder they keep theirs in (and the ghost reads),
/// a replay the next run drives from, a file the next run's replay goes to.
class ReplayDesk {
public:
    /// `shelf`: the replays folder; null keeps nothing and drives no ghost.
    explicit ReplayDesk(std::shared_ptr<bl::FileShelf> shelf) : shelf_(std::move(shelf)) {}

    bl::FileShelf* shelf() const { return shelf_.get(); }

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
    std::shared_ptr<bl::FileShelf> shelf_;
    std::optional<Replay> drive_;
    bool drive_every_run_ = false;
    std::optional<std::filesystem::path> record_;
};

}  // namespace game
