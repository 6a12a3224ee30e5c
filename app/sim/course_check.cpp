// `brisklane course check FILE...`: each course laid out in the real level
// scene and driven by the autopilot against the level clock, headless, with
// the first car. A course that is not finished is reported with the piece
// where it went wrong, so that its author knows what to change.
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/core/data_folder.h"
#include "app/sim/console.h"
#include "app/sim/level_autopilot.h"
#include "game/level/car_manager.h"
#include "game/level/dead_zone.h"
#include "game/level/game_manager.h"
#include "game/level/level_replay.h"
#include "game/state/pref_keys.h"
#include "game/state/records.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/pref_store.h"
#include "scenes/course_file.h"
#include "scenes/level_courses.h"

namespace sim {

namespace {

namespace keys = game::keys;

// Headless frames of 50 ms: the physics still steps at its own fixed rate.
constexpr double kFrame = 0.05;

/// "piece 7 (gap, line 12)", "the start", "the finish".
std::string piece_text(const scenes::CourseData& c, int piece) {
    if (piece < 0) return "the start";
    if (static_cast<std::size_t>(piece) >= c.pieces.size()) return "the finish";
    const scenes::Piece& p = c.pieces[static_cast<std::size_t>(piece)];
    std::string out = "piece " + std::to_string(piece + 1) + " (" + std::string(scenes::piece_word(p.kind));
    if (p.line > 0) out += ", line " + std::to_string(p.line);
    return out + ")";
}

/// The piece that laid the part of the path at `progress` metres.
int piece_at(const scenes::CoursePath& path, float progress) {
    const auto& wp = path.waypoints;
    float along = 0;
    for (std::size_t i = 1; i < wp.size(); ++i) {
        along += (wp[i] - wp[i - 1]).length();
        if (along >= progress) return path.pieces[i];
    }
    return path.pieces.empty() ? -1 : path.pieces.back();
}

/// What the player car first ran into that ends an attempt.
struct Hit {
    std::string tag;   // "Dead" or "Hurdle"
    std::string name;  // the object's name
};

/// Whether the player car has dropped below the level's floor (a dead zone
/// that the physics world's contacts do not report).
bool left_the_world(bl::Engine& e) {
    CarManager* car = CarManager::Instance.get();
    if (!car) return false;
    const float y = car->transform().position().y;
    for (bl::SceneObject* o : e.objects())
        if (auto* floor = o->get_component<WorldFloor>();
            floor && o->active_in_hierarchy() && y < floor->height)
            return true;
    return false;
}

/// Whether the player car has gone beyond the end of the playable ground.
bool out_of_bounds(bl::Engine& e) {
    CarManager* car = CarManager::Instance.get();
    if (!car) return false;
    for (bl::SceneObject* o : e.objects())
        if (auto* edge = o->get_component<WorldEdge>();
            edge && o->active_in_hierarchy() && !edge->line.empty() && edge->reach > 0 &&
            !bl::FlatReach(edge->line, edge->reach).within(car->transform().position()))
            return true;
    return false;
}

std::string check_one(const scenes::CourseData& course,
                      const std::shared_ptr<const scenes::ShippedCourses>& shipped, bool& finished) {
    finished = false;
    app::AppOptions options;
    options.courses = shipped;
    app::App a(options);
    bl::Engine& e = a.engine();
    e.log().set_echo(false);
    auto& prefs = a.prefs();
    const bool gt = course.mode == scenes::CourseMode::GT;
    prefs.set_int(keys::GTMODE, gt ? 1 : 0);
    prefs.set_int(keys::MRMODE, gt ? 0 : 1);
    prefs.set_int(keys::CarID, 0);
    prefs.set_int(keys::Controls, 2);
    a.play_course(course);

    std::vector<Hit> hits;
    if (auto* world = e.service<bl::PhysicsWorld>())
        world->set_contact_observer([&](bl::SceneObject& x, bl::SceneObject& y, bool) {
            bl::SceneObject* other = x.compare_tag("Player") ? &y : y.compare_tag("Player") ? &x : nullptr;
            // Past a finish that counted nothing matters; one crossed with a
            // checkpoint still to come is driven on from.
            const CarManager* car = CarManager::Instance.get();
            if (!other || (car && car->success)) return;
            if (other->compare_tag("Dead") || other->compare_tag("Hurdle"))
                hits.push_back({other->tag(), other->name()});
        });
    a.start(scenes::kLevelScene);
    e.run_frame(kFrame);

    std::string error;
    const DriveOutcome d = drive_level(
        e, -1, kFrame, [&e] { e.run_frame(kFrame); }, error);
    if (!error.empty()) return "not finished: " + error;
    GameManager* gm = GameManager::Instance.get();
    const scenes::CourseLayout layout = scenes::layout_course(course);
    const double clock = layout.path.time_limit_s;
    if (d.outcome == "finish") {
        finished = true;
        // The run's own time, as its success screen and its replay give it.
        const LevelReplay* run = gm ? gm->gameObject().get_component<LevelReplay>() : nullptr;
        const int ms =
            run && run->crossed() ? run->run_ms() : static_cast<int>(std::lround(d.clock_seconds * 1000));
        return "finished in " + game::records::format_seconds(ms) + " s (clock " +
               std::to_string(std::lround(clock)) + " s)";
    }
    const std::string where = piece_text(course, piece_at(layout.path, d.progress));
    const bool clock_out = gm && gm->minutes <= 0 && gm->seconds <= 0;
    if (d.outcome != "failed" || (clock_out && hits.empty()))
        return "not finished: the clock ran out at " + where;
    if (hits.empty()) {
        // Below the world's floor there is no volume to touch: the car fell off.
        if (left_the_world(e)) return "not finished: fell at " + where;
        if (out_of_bounds(e)) return "not finished: ran off the ground at " + where;
        return "not finished: the car stopped at " + where;
    }

    std::map<std::string, int> piece_of;
    for (const auto& it : layout.items)
        piece_of[std::string(scenes::kFileCourseLevel) + "_" + it.name] = it.piece;
    const Hit& h = hits.front();
    const auto found = piece_of.find(h.name);
    const int placed = found == piece_of.end() ? -1 : found->second;
    if (h.tag == "Hurdle")
        return "not finished: could not pass " +
               piece_text(course, placed >= 0 ? placed : piece_at(layout.path, d.progress)) +
               ": the car hit it";
    // A pool or a water channel was laid by its piece; the fall under the
    // road (or the world's edge) is anywhere, so the car's place tells.
    const bool water =
        h.name.find("_Pool_") != std::string::npos || h.name.find("_Water_") != std::string::npos;
    if (placed >= 0)
        return std::string("not finished: ") + (water ? "drowned" : "fell") + " at " +
               piece_text(course, placed);
    return "not finished: fell at " + where;
}

void usage(std::ostream& err) {
    err << "usage: brisklane course check FILE...   drive each course with the autopilot and say whether it\n"
           "                                         can be finished before the level clock runs out\n";
}

}  // namespace

int course_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] != "check") {
        usage(err);
        return 2;
    }
    if (args.size() == 1) {
        err << "brisklane course check: no course files given\n";
        usage(err);
        return 2;
    }
    std::string why;
    auto shipped = app::load_shipped_courses(why);
    if (!shipped) {
        err << "brisklane: cannot start: " << why << "\n";
        return 1;
    }
    int status = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        scenes::CourseRead r = scenes::read_course_file(args[i]);
        if (!r.course) {
            out.flush();
            err << r.error << std::endl;
            status = 2;
            continue;
        }
        bool finished = false;
        const std::string verdict = check_one(*r.course, shipped, finished);
        out << scenes::printable(args[i], 4096, false) << ": " << verdict << std::endl;
        if (!finished && status == 0) status = 1;
    }
    return status;
}

}  // namespace sim
