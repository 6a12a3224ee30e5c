// Feeds arbitrary bytes to the course file reader, as a player's file could
// hold them: it either refuses them with one clean line, or reads a course
// within every limit that lays out in finite space and reads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scenes/course_file.h"
#include "scenes/courses.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool finite(bl::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const scenes::CourseRead r = scenes::parse_course(text, "fuzz.course");
    check(r.course.has_value() == r.error.empty());
    if (!r.course) {
        // One line, safe to print: no control characters from the file.
        check(r.error.starts_with("fuzz.course: line "));
        for (char c : r.error) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        return 0;
    }
    const scenes::CourseData& c = *r.course;
    check(!c.pieces.empty() && c.pieces.size() <= static_cast<std::size_t>(scenes::kMaxCoursePieces));
    check(!c.name.empty() && c.name.size() <= 4 * static_cast<std::size_t>(scenes::kMaxCourseNameChars));
    check(c.width >= 4 && c.width <= 30);
    for (const scenes::Piece& p : c.pieces) check(std::isfinite(p.a) && std::isfinite(p.b) && p.line >= 1);

    const scenes::CourseLayout layout = scenes::layout_course(c);
    for (const auto& it : layout.items) {
        check(finite(it.position) && finite(it.size) && finite(it.center));
        check(it.piece >= -1 && it.piece < static_cast<int>(c.pieces.size()));
    }
    check(layout.path.waypoints.size() == layout.path.pieces.size());
    for (bl::Vec3 w : layout.path.waypoints) check(finite(w));

    // What the writer makes of it reads back as the same course.
    const std::string again = scenes::format_course(c);
    const scenes::CourseRead back = scenes::parse_course(again, "fuzz.course");
    check(back.course.has_value());
    check(scenes::format_course(*back.course) == again);
    return 0;
}
