// `brisklane replay check [--course FILE] FILE...`: each replay played back
// in the real level scene, headless, from its own controls, and its outcome
// compared bit for bit with the one it recorded.
#include "app/sim/replay_check.h"

#include <bit>
#include <ostream>

#include "app/core/app.h"
#include "app/core/data_folder.h"
#include "app/core/replay_files.h"
#include "app/sim/console.h"
#include "game/level/game_manager.h"
#include "game/level/level_replay.h"
#include "game/level/replay_desk.h"
#include "game/state/records.h"
#include "scenes/course_file.h"
#include "scenes/level_courses.h"

namespace sim {

namespace {

// Comparing bits is stricter than ==: 0.0 and -0.0 differ here, while a NaN matches the same NaN.
bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// No tolerance and no normalising: a quaternion and its negation turn the car alike, yet count as
// different.
bool same_pose(const game::GhostTrack::Pose& a, const bl::Vec3& p, const bl::Quat& q) {
    return same_bits(a.position.x, p.x) && same_bits(a.position.y, p.y) && same_bits(a.position.z, p.z) &&
           same_bits(a.rotation.x, q.x) && same_bits(a.rotation.y, q.y) && same_bits(a.rotation.z, q.z) &&
           same_bits(a.rotation.w, q.w);
}

std::string pose_text(const bl::Vec3& p, const bl::Quat& q) {
    return "pos=" + format_vec(p) + " rot=" + format_quat(q);
}

/// A run of `steps` physics steps in seconds, as the success screen shows its time.
std::string seconds_of(std::int64_t steps) {
    return game::records::format_seconds(game::records::steps_to_ms(steps));
}

}  // namespace

// Plays the replay in an app of its own until the run crosses the finish or has made as many steps
// as were recorded. Then it compares in order: whether the clock started, whether and at which
// step the run finished, and last the car's pose. The first difference found writes the line, and
// an empty line means that none has been found so far. A null course is handed on as it is.
ReplayCheck check_replay(const game::Replay& replay, const scenes::CourseData* course,
                         const std::shared_ptr<const scenes::ShippedCourses>& shipped) {
    ReplayCheck out;
    const game::ReplayResult& want = replay.result;
    const std::int64_t n = want.step;
    app::AppOptions options;
    options.courses = shipped;
    app::App a(options);
    bl::Engine& e = a.engine();
    e.log().set_echo(false);
    // The replay and the keep_nothing flag are set before the scene starts, so the level runs with
    // both from its first frame.
    a.drive_replay(replay, course);
    a.replays().keep_nothing = true;
    a.start(scenes::kLevelScene);

    // The recorded frame length is used for the playback as well, and it must be above zero, as
    // the budget divides by it. A recording of 600 steps with frames of 0.05 s gets 17 s, or 340
    // frames, plus the margin of 600.
    const double frame = replay.frame;
    // The countdown, the recorded steps and a margin; the physics steps at its own rate.
    long budget = static_cast<long>((7.0 + static_cast<double>(n) / 60.0) / frame) + 600;
    LevelReplay* run = nullptr;
    while (budget-- > 0) {
        e.run_frame(frame);
        GameManager* gm = GameManager::Instance.get();
        run = gm ? gm->gameObject().get_component<LevelReplay>() : nullptr;
        if (!run) break;
        // One frame can hold several physics steps, so the run may already be past step n when the
        // loop stops. That is why the pose is later asked for by step and not read from the car.
        if (run->crossed() || run->steps_run() >= n) break;
    }
    // Added to differences only, and empty when the replay comes from this same version.
    const std::string version = replay.game == BRISKLANE_VERSION ? ""
                                                                 : " (recorded by brisklane " + replay.game +
                                                                       "; this is " + BRISKLANE_VERSION + ")";
    // Reached both when the level has no run to look at and when the budget was used up before the
    // clock started.
    if (!run || !run->clock_started()) {
        out.same = false;
        out.line = "differs at step 0: the level clock never started" + version;
        return out;
    }
    if (run->crossed()) {
        const std::int64_t m = run->finish_step();
        if (!want.finished) {
            out.line =
                "differs at step " + std::to_string(m) + ": finished there; the recording did not finish";
        } else if (m != n) {
            // The earlier of the two steps is where the runs part: a finish at 1185 against a
            // recorded 1200 differs at step 1185.
            out.line = "differs at step " + std::to_string(std::min(m, n)) + ": finished at step " +
                       std::to_string(m) + ", the recording at step " + std::to_string(n);
        }
    } else if (want.finished) {
        out.line =
            "differs at step " + std::to_string(n) + ": not finished by then; the recording finished there";
    }
    // The pose is compared only when the finish agrees, since otherwise the line already tells an
    // earlier difference.
    if (out.line.empty()) {
        std::optional<game::GhostTrack::Pose> p = run->pose_after(n);
        // There is no pose for step n, so the count of steps run tells how far the playback came.
        if (!p) {
            out.line = "differs at step " + std::to_string(run->steps_run()) + ": the run ended there";
        } else if (!same_pose(*p, want.position, want.rotation)) {
            out.line = "differs at step " + std::to_string(n) + ": the car ends at " +
                       pose_text(p->position, p->rotation) + ", the recording at " +
                       pose_text(want.position, want.rotation);
        }
    }
    if (!out.line.empty()) {
        out.same = false;
        out.line += version;
        return out;
    }
    out.same = true;
    out.line = want.finished
                   ? "same (finished at step " + std::to_string(n) + ", " + seconds_of(n) + " s)"
                   : "same (not finished, " + std::to_string(n) + " steps, " + seconds_of(n) + " s)";
    return out;
}

namespace {

void usage(std::ostream& err) {
    err << "usage: brisklane replay check [--course FILE] FILE...   play each replay back headless and say\n"
           "                                                       whether it ends as it was recorded\n";
}

}  // namespace

// Returns 0 when every replay ends as recorded, 1 when one differs or the shipped courses cannot
// be loaded, and 2 for wrong usage or a file that cannot be read. One course given with --course
// serves all the replays, wherever it stands among them.
int replay_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] != "check") {
        usage(err);
        return 2;
    }
    std::optional<scenes::CourseData> course;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--course") {
            if (i + 1 >= args.size()) {
                err << "brisklane replay check: --course needs a course file\n";
                return 2;
            }
            // Steps past the course's file name, so that it is not taken for a replay. When the
            // option is repeated, the last course counts.
            scenes::CourseRead r = scenes::read_course_file(args[++i]);
            if (!r.course) {
                err << r.error << "\n";
                return 2;
            }
            course = std::move(r.course);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        err << "brisklane replay check: no replay files given\n";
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
    for (const std::string& f : files) {
        app::ReplayLoad l = app::load_replay(f, *shipped, course ? &*course : nullptr, {});
        if (!l.replay) {
            // Flushed first, so that verdicts and errors keep the order of the files when both
            // streams go to one terminal.
            out.flush();
            err << l.error << std::endl;
            // A file that cannot be read does not stop the rest, and its 2 replaces a 1 from an
            // earlier difference.
            status = 2;
            continue;
        }
        // The course pointer leads into the load result, which lives until the check has returned.
        const ReplayCheck c = check_replay(*l.replay, l.course ? &*l.course : nullptr, shipped);
        out << scenes::printable(f, 4096, false) << ": " << c.line << std::endl;
        // Only a 0 is raised to 1: an unreadable file followed by a differing replay still gives
        // 2.
        if (!c.same && status == 0) status = 1;
    }
    return status;
}

}  // namespace sim
