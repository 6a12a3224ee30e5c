/*
 * Steers the player car through the level on screen with no one at the controls. A drive lays out
 * the path of the course in play, builds an autopilot over its waypoints and then, frame by frame,
 * gives the pilot the car's state, lets it set the shared driving input and runs the caller's
 * frame. The managers and the player car are looked up again for each frame, because a frame may
 * replace or remove them.
 */
#include "app/sim/level_autopilot.h"

#include <algorithm>
#include <optional>

#include "game/level/car_manager.h"
#include "game/level/game_manager.h"
#include "game/state/pref_keys.h"
#include "platform/input/driving_input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/pref_store.h"
#include "scenes/level_courses.h"

namespace sim {

// A course file in play wins over the preferences. When both mode keys are 1, GT is taken, as it
// is tested first.
const scenes::CourseData& level_course(bl::Engine& e) {
    const auto* courses = e.service<scenes::LevelCourses>();
    if (const scenes::CourseData* file = courses->in_play()) return *file;
    auto& p = e.prefs();
    const scenes::ShippedCourses& shipped = courses->shipped();
    if (p.get_int(game::keys::GTMODE, 0) == 1)
        return shipped.level(scenes::CourseMode::GT, p.get_int(game::keys::CurrentGTLevel, 0));
    if (p.get_int(game::keys::MRMODE, 0) == 1)
        return shipped.level(scenes::CourseMode::MR, p.get_int(game::keys::CurrentMRLevel, 0));
    return shipped.level(scenes::CourseMode::GT, 0);
}

scenes::CoursePath level_path(bl::Engine& e) { return scenes::layout_course(level_course(e)).path; }

bl::DriveState drive_state_of(bl::SceneObject& car, const bl::VehicleController& vc) {
    bl::DriveState s;
    s.position = car.transform().position();
    s.rotation = car.transform().rotation();
    if (auto* rb = car.get_component<bl::Rigidbody>()) s.velocity = rb->velocity;
    s.steer_limit = vc.steer_limit(vc.speed());
    s.key_limit = vc.key_limit(vc.speed());
    // Tilt is tested before the wheel, so it wins when both flags are set; buttons are what
    // remains.
    s.steering = bl::VehicleController::accelerometer_steering ? bl::DriveState::Steering::Tilt
                 : bl::VehicleController::wheel_steering       ? bl::DriveState::Steering::Wheel
                                                               : bl::DriveState::Steering::Buttons;
    s.wheelbase = vc.wheelbase();
    s.top_speed = vc.topSpeed;
    // Two wheels touching are enough to count as grounded. A car without a vehicle has no wheels
    // to count, so it is taken as grounded.
    s.grounded = vc.wheels_on_ground() >= 2 || !vc.has_vehicle();
    return s;
}

bl::Autopilot level_autopilot(bl::Engine& e, const scenes::CoursePath& path,
                              const bl::VehicleController& vc) {
    bl::PhysicsWorld* world = e.service<bl::PhysicsWorld>();
    world->refresh();
    bl::AutopilotTuning tuning;
    // Grip below 0.5 counts as 0.5: grip 1 allows 5.5, grip 0.3 still allows 2.75.
    tuning.lateral_accel = 5.5f * std::max(0.5f, vc.grip);
    // The probe looks 5 units straight down and gives no height when nothing is hit. It keeps a
    // bare pointer, so the pilot must not outlive the physics world.
    return bl::Autopilot(path.waypoints, tuning, [world](bl::Vec3 p) -> std::optional<float> {
        auto hit = world->ray_hit(p, p - bl::Vec3{0, 5.0f, 0});
        if (!hit) return std::nullopt;
        return hit->y;
    });
}

DriveOutcome drive_level(bl::Engine& e, double limit, double frame_length, const std::function<void()>& frame,
                         std::string& error, bool flat) {
    auto fail = [&error](const char* why) {
        error = why;
        return DriveOutcome{};
    };
    auto* world = e.service<bl::PhysicsWorld>();
    auto* input = e.service<bl::DrivingInput>();
    if (!world || !input) return fail("this app runs without physics");
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return fail("drive needs the level scene");
    bl::SceneObject* car = e.find_with_tag("Player");
    if (!car) return fail("there is no active player car (an object tagged Player)");
    auto* vc = car->get_component<bl::VehicleController>();
    if (!vc) return fail("the player car has no VehicleController");
    // The frame budget below divides by this length.
    if (frame_length <= 0) return fail("frames of length 0 never add up to seconds");

    const scenes::CoursePath path = level_path(e);
    // Without a limit: the countdown still to come, the clock, and a little more;
    // the clock running out fails the level well before that.
    if (limit < 0)
        limit = (gm->Starttime ? 0.0 : 6.0) + gm->minutes * 60.0 + gm->seconds + path.time_limit_s + 5.0;

    bl::Autopilot pilot = level_autopilot(e, path, *vc);

    CarManager* cm = CarManager::Instance.get();
    // Failures from before the drive are remembered, so that only a new one ends it.
    const bool failed_before = cm && cm->failedonce;
    const bool menu_before = gm->FailedMenu && gm->FailedMenu->active_self();
    DriveOutcome out;
    out.outcome = "time";
    const double start = e.time();
    // -1 stands for a level clock that has not started; the loop fills it in when the countdown is
    // over.
    double clock_start = gm->Starttime ? start : -1;
    // Frames stand still while paused: give up after as many frames as the time would take twice over.
    long budget = static_cast<long>(2 * limit / frame_length) + 600;
    // The small tolerance keeps rounding in the summed time from adding a frame. With a limit of
    // 10 s and frames of 0.05 s, 200 frames are needed and 1000 are allowed.
    while (e.time() - start < limit - 1e-9 && budget-- > 0) {
        cm = CarManager::Instance.get();
        gm = GameManager::Instance.get();
        if (!gm || !cm) {
            out.outcome = "none";
            break;
        }
        if (gm->Starttime && clock_start < 0) clock_start = e.time();
        // Tested before the failures, so a car that has both finished and failed counts as
        // finished.
        if (cm->success) {
            out.outcome = "finish";
            break;
        }
        const bool menu = gm->FailedMenu && gm->FailedMenu->active_self();
        if ((cm->failedonce && !failed_before) || (menu && !menu_before)) {
            out.outcome = "failed";
            break;
        }
        bl::SceneObject* player = e.find_with_tag("Player");
        if (!player) break;
        if (gm->Starttime) {
            auto* pvc = player->get_component<bl::VehicleController>();
            if (pvc) {
                // The step is scaled like game time: at time scale 0 the pilot is told that no
                // time passes.
                pilot.update(drive_state_of(*player, *pvc), static_cast<float>(frame_length * e.time_scale()),
                             *input);
                // This has to follow the update, whose throttle and brake it overrides while its
                // steering stays.
                if (flat) {
                    input->accelerate = true;
                    input->brake = false;
                }
                out.progress = pilot.progress();
            }
        } else {
            input->clear();
        }
        frame();
    }
    out.seconds = e.time() - start;
    out.clock_seconds = clock_start < 0 ? 0 : e.time() - clock_start;
    // Without this the last throttle and steering would stay set after the drive.
    input->clear();
    return out;
}

}  // namespace sim
