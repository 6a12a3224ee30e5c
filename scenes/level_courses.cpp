/*
 * Loads the shipped courses as an all-or-nothing set, and carries one course from a file through
 * waiting, in play and ended. play() stores it, a switch to the level scene puts it in play, and
 * the next switch elsewhere drops it.
 */
#include "scenes/level_courses.h"

#include <algorithm>

#include "scenes/course_file.h"

namespace scenes {

std::shared_ptr<const ShippedCourses> ShippedCourses::load(const std::filesystem::path& folder,
                                                           std::string& error) {
    std::array<std::vector<CourseData>, 2> levels;
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        auto& list = levels[mode == CourseMode::GT ? 0 : 1];
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const std::filesystem::path file = folder / shipped_course_file(mode, k);
            CourseRead r = read_course_file(file);
            if (!r.course) {
                error = r.error;
                return nullptr;
            }
            if (r.course->mode != mode) {
                error = printable(file.string(), 4096, false) + ": the file is a course of the " +
                        (r.course->mode == CourseMode::GT ? "GT" : "MR") + " mode, in the place of a " +
                        (mode == CourseMode::GT ? "GT" : "MR") + " level";
                return nullptr;
            }
            // Pushing in order of k makes the list position the level index that level() looks up.
            list.push_back(std::move(*r.course));
        }
    }
    return std::make_shared<const ShippedCourses>(std::move(levels));
}

const CourseData& ShippedCourses::level(CourseMode mode, int index) const {
    const auto& list = levels_[mode == CourseMode::GT ? 0 : 1];
    const int last = static_cast<int>(list.size()) - 1;
    // With 19 courses, index 25 gives 18 and -3 gives 0.
    return list[static_cast<std::size_t>(std::clamp(index, 0, std::max(0, last)))];
}

void LevelCourses::play(CourseData course) {
    course_ = std::move(course);
    // A course that replaces one in play waits again, so leaving for the menu does not drop it.
    in_play_ = false;
}

bool LevelCourses::scene_switched(std::string_view scene) {
    if (!course_) return false;
    if (scene == kLevelScene) {
        // A retry passes here again and keeps the course.
        in_play_ = true;
        return false;
    }
    if (!in_play_) return false;  // still waiting: the menu may choose a level and so load it
    // Pointers obtained from from_file() or in_play() dangle after this.
    course_.reset();
    in_play_ = false;
    return true;
}

}  // namespace scenes
