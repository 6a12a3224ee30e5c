#include "app/sim/level_autopilot.h"

#include <algorithm>
#include <optional>

#include "game/state/pref_keys.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/pref_store.h"

namespace sim {

scenes::CoursePath level_path(bl::Engine& e) {
    auto& p = e.prefs();
    if (p.get_int(game::keys::GTMODE, 0) == 1)
        return scenes::course_path(scenes::CourseMode::GT, p.get_int(game::keys::CurrentGTLevel, 0));
    if (p.get_int(game::keys::MRMODE, 0) == 1)
        return scenes::course_path(scenes::CourseMode::MR, p.get_int(game::keys::CurrentMRLevel, 0));
    return scenes::course_path(scenes::CourseMode::GT, 0);
}

bl::DriveState drive_state_of(bl::SceneObject& car, const bl::VehicleController& vc) {
    bl::DriveState s;
    s.position = car.transform().position();
    s.rotation = car.transform().rotation();
    if (auto* rb = car.get_component<bl::Rigidbody>()) s.velocity = rb->velocity;
    s.steer_limit = vc.steer_limit(vc.speed());
    s.wheelbase = vc.wheelbase();
    s.top_speed = vc.topSpeed;
    return s;
}

bl::Autopilot level_autopilot(bl::Engine& e, const scenes::CoursePath& path,
                              const bl::VehicleController& vc) {
    bl::PhysicsWorld* world = e.service<bl::PhysicsWorld>();
    world->refresh();
    bl::AutopilotTuning tuning;
    tuning.lateral_accel = 5.5f * std::max(0.5f, vc.grip);
    return bl::Autopilot(path.waypoints, tuning, [world](bl::Vec3 p) -> std::optional<float> {
        auto hit = world->ray_hit(p, p - bl::Vec3{0, 5.0f, 0});
        if (!hit) return std::nullopt;
        return hit->y;
    });
}

}  // namespace sim
