#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game/level/replay.h"
#include "scenes/courses.h"

namespace scenes {
class ShippedCourses;
}

namespace app {

/// A replay file read and checked against the courses this game would lay
/// out for it, or the line that says why it is refused.
struct ReplayLoad {
    std::optional<game::Replay> replay;
    /// The course from a file that a replay of a course file was driven on.
    std::optional<scenes::CourseData> course;
    /// "FILE: line N: reason" or "FILE: reason".
    std::string error;
};

/// Reads the replay `file` (a regular file of at most 4 MiB, read without
/// waiting on anything) and checks that it fits: its level exists and is
/// laid out as when it was recorded. A replay of a course file needs that
/// course: `course_file` when given, else the copy the game keeps beside the
/// replay ("course-HASH.course") or in `replays_folder`.
ReplayLoad load_replay(const std::filesystem::path& file, const scenes::ShippedCourses& shipped,
                       const scenes::CourseData* course_given, const std::filesystem::path& replays_folder);

/// Empty when `replay` fits the course it names (`course` for a replay of a
/// course file, else the shipped level); otherwise why not.
std::string replay_fits(const game::Replay& replay, const scenes::ShippedCourses& shipped,
                        const scenes::CourseData* course);

}  // namespace app
