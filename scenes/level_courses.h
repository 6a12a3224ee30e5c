#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenes/courses.h"

namespace scenes {

/// The courses the game ships, read from their files: one per level.
class ShippedCourses {
public:
    /// Reads "gt-01.course" … "mr-19.course" from `folder`. A file that is
    /// missing or refused refuses the whole set: null, and `error` holds that
    /// file's error line ("FOLDER/gt-03.course: line 7: …").
    static std::shared_ptr<const ShippedCourses> load(const std::filesystem::path& folder,
                                                      std::string& error);

    /// The course of a level; an index outside 0..18 plays the nearest level.
    const CourseData& level(CourseMode mode, int index) const;

    /// Made from courses in memory (for tests): 19 of each mode.
    explicit ShippedCourses(std::array<std::vector<CourseData>, 2> levels) : levels_(std::move(levels)) {}

private:
    std::array<std::vector<CourseData>, 2> levels_;  // GT, MR
};

/// The courses the level scene lays out: the shipped ones, and a course a
/// player asked to play from a file. A course from a file waits for the next
/// load of the level scene, stays for its reloads (retry), and ends when the
/// game goes to another scene.
class LevelCourses {
public:
    explicit LevelCourses(std::shared_ptr<const ShippedCourses> shipped) : shipped_(std::move(shipped)) {}

    const ShippedCourses& shipped() const { return *shipped_; }

    /// The next load of the level scene plays `course` in place of the level.
    void play(CourseData course);
    /// The course from a file that the level scene's data holds (waiting or
    /// in play), or null.
    const CourseData* from_file() const { return course_ ? &*course_ : nullptr; }
    /// The course from a file that the level scene on screen plays, or null.
    const CourseData* in_play() const { return in_play_ ? from_file() : nullptr; }

    /// Told of every scene switch. Returns true when the level scene's data
    /// must be built anew (a course from a file has ended).
    bool scene_switched(std::string_view scene);

    /// The level scene shows a replay being watched: nothing to drive, and
    /// its menus offer to watch again or to leave.
    void set_watching(bool on) { watching_ = on; }
    bool watching() const { return watching_; }

private:
    bool watching_ = false;
    std::shared_ptr<const ShippedCourses> shipped_;
    std::optional<CourseData> course_;
    bool in_play_ = false;
};

/// The name of the level scene ("GamePlay").
inline constexpr std::string_view kLevelScene = "GamePlay";
/// The name of the level object of a course from a file.
inline constexpr std::string_view kFileCourseLevel = "Course";

}  // namespace scenes
