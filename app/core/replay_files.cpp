/*
 * Reads a replay file and decides whether it can be driven on the courses at hand. load_replay()
 * parses the file, finds the course file if the replay needs one, and lets replay_fits() judge the
 * pair by comparing hashes of content and layout. The first failure ends the load with its reason
 * in the error text and neither a replay nor a course in the result.
 */
#include "app/core/replay_files.h"

#include <system_error>

#include "platform/io/small_file.h"
#include "scenes/course_file.h"
#include "scenes/level_courses.h"

namespace app {

namespace {
namespace fs = std::filesystem;
using game::ReplayCourse;
}  // namespace

std::string replay_fits(const game::Replay& r, const scenes::ShippedCourses& shipped,
                        const scenes::CourseData* course) {
    if (r.course.kind == ReplayCourse::Kind::File) {
        if (!course)
            return "a replay of a course file (content " + r.course.content +
                   ") that is not at hand: give that course file as well";
        if (scenes::course_content_hash(*course) != r.course.content)
            return "recorded on another course (content " + r.course.content + ") than the one given";
        // The content is known to be equal by now, so a difference here means that the same course
        // is laid out differently than when the replay was recorded.
        if (scenes::layout_hash(scenes::layout_course(*course)) != r.layout)
            return "recorded on another version of that course (its layout has changed since)";
        return {};
    }
    const scenes::CourseMode mode =
        r.course.kind == ReplayCourse::Kind::GT ? scenes::CourseMode::GT : scenes::CourseMode::MR;
    // A shipped level is laid out afresh and compared by layout alone; its replay is not checked
    // for a content hash.
    if (scenes::layout_hash(scenes::layout_course(shipped.level(mode, r.course.level))) != r.layout)
        return "recorded on another version of " + r.course.describe() + " (its course has changed since)";
    return {};
}

ReplayLoad load_replay(const fs::path& file, const scenes::ShippedCourses& shipped,
                       const scenes::CourseData* course_given, const fs::path& replays_folder) {
    ReplayLoad out;
    const std::string name = scenes::printable(file.string(), 4096, false);
    bl::SmallFile f = bl::read_small_file(file, game::kMaxReplayBytes);
    if (!f.ok()) {
        out.error = name + ": " + f.error;
        return out;
    }
    game::ReplayRead r = game::parse_replay(f.bytes);
    if (!r.replay) {
        out.error = name + ": " + r.error;
        return out;
    }
    if (r.replay->course.kind == ReplayCourse::Kind::File) {
        // A course from the caller takes precedence, and the kept copies are then not looked for.
        if (course_given) {
            out.course = *course_given;
        } else {
            // The copy the game keeps beside a course's replays.
            const std::string kept = r.replay->course.file_stem() + ".course";
            // The replay's own folder is tried first. A bare file name has an empty parent path,
            // so "." stands in for it.
            std::vector<fs::path> candidates{(file.has_parent_path() ? file.parent_path() : fs::path(".")) /
                                             kept};
            if (!replays_folder.empty()) candidates.push_back(replays_folder / kept);
            for (const fs::path& c : candidates) {
                std::error_code ec;
                // With the error code, a path that cannot be examined counts as absent instead of
                // throwing.
                if (!fs::exists(c, ec)) continue;
                scenes::CourseRead cr = scenes::read_course_file(c);
                // A copy that exists but cannot be read ends the load; the next candidate is not
                // tried in its place.
                if (!cr.course) {
                    out.error = cr.error;
                    return out;
                }
                out.course = std::move(cr.course);
                break;
            }
        }
    }
    // If no copy was found, the null passed here makes replay_fits() report the course as not at
    // hand.
    const std::string why = replay_fits(*r.replay, shipped, out.course ? &*out.course : nullptr);
    if (!why.empty()) {
        out.error = name + ": " + why;
        out.course.reset();
        return out;
    }
    out.replay = std::move(r.replay);
    return out;
}

}  // namespace app
