#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "scenes/courses.h"

namespace scenes {

/// Limits of a course file.
inline constexpr std::size_t kMaxCourseFileBytes = 1024 * 1024;
inline constexpr int kMaxCoursePieces = 1000;
inline constexpr int kMaxCourseNameChars = 40;
inline constexpr int kCourseFormatVersion = 1;

/// A course read from its text, or the one line that names the first problem:
/// "FILE: line N: reason".
struct CourseRead {
    std::optional<CourseData> course;
    std::string error;
};

/// Reads a course from the text of a course file. `file` names it in the
/// error line and gives the course its name when the file has no `name`.
/// Anything at all may come in: it is refused with a reason, never trusted.
CourseRead parse_course(std::string_view text, std::string_view file);

/// Reads the course file at `path`: a regular file of at most
/// `kMaxCourseFileBytes`, read without waiting on anything, and nothing else.
CourseRead read_course_file(const std::filesystem::path& path);

/// The text of a course file that reads back as `course`.
std::string format_course(const CourseData& course);

/// Sixteen hexadecimal digits naming what a course holds (its name, mode,
/// width and pieces, not its comments or layout of the text): its records
/// and replays are kept under it.
std::string course_content_hash(const CourseData& course);

/// The file name of a shipped level: "gt-01.course" … "mr-19.course" (the
/// number as the player sees it, from 1).
std::string shipped_course_file(CourseMode mode, int index);

/// Text from outside made safe to print on one line: control characters,
/// invalid bytes and (with `quotes`) quotes and backslashes shown as
/// escapes, and at most `max_chars` characters (then "…").
std::string printable(std::string_view text, std::size_t max_chars = 32, bool quotes = true);

}  // namespace scenes
