// Playing a replay back headless and comparing its outcome with the one it
// recorded: `brisklane replay check`, and the tests that prove runs repeat.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "game/level/replay.h"
#include "scenes/courses.h"

namespace scenes {
class ShippedCourses;
}

namespace sim {

struct ReplayCheck {
    bool same = false;
    /// "same (finished at step N, S s)" or "differs at step N: REASON".
    std::string line;
};

/// Plays `replay` back in a fresh headless app (the replay must fit the
/// courses: app::replay_fits) with `course` for a replay of a course file,
/// and compares its finish and the car's final pose, bit for bit.
ReplayCheck check_replay(const game::Replay& replay, const scenes::CourseData* course,
                         const std::shared_ptr<const scenes::ShippedCourses>& shipped);

/// `brisklane replay check [--course FILE] FILE...`: exit 0 when every replay
/// is the same, 1 when one differs, 2 when one is refused or the command is wrong.
int replay_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sim
