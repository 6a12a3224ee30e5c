#include "platform/camera/smooth_follow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace bl {

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
constexpr float kFollowTurnRate = 90;  // degrees per second: the fastest bend turned with at once

/// Moves `from` toward `to` by the fraction `t`, the short way round (degrees).
float ease_angle(float from, float to, float t) {
    float delta = std::remainder(to - from, 360.0f);
    return from + delta * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

float SmoothFollow::heading_of(Quat q) {
    Vec3 f = q.rotate(Vec3::forward());
    if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return 0;  // looking straight up or down
    return std::atan2(f.x, f.z) * kDegrees;
}

Quat SmoothFollow::look_rotation(Vec3 from, Vec3 to) {
    Vec3 d = to - from;
    float flat = std::sqrt(d.x * d.x + d.z * d.z);
    if (flat < 1e-6f && std::fabs(d.y) < 1e-6f) return {};
    float yaw = flat < 1e-6f ? 0 : std::atan2(d.x, d.z) * kDegrees;
    float pitch = std::atan2(-d.y, flat) * kDegrees;  // a positive turn about x looks down
    return Quat::euler(pitch, yaw, 0);
}

void SmoothFollow::Update() {
    if (!target) {
        last_target_ = nullptr;
        return;
    }
    Vec3 aim = target->position();
    Quat aim_rot = target->rotation();
    if (auto* world = engine().service<PhysicsWorld>()) {
        Pose p = world->render_pose(target->gameObject());
        aim = p.position;
        aim_rot = p.rotation;
    }
    const float dt = engine().delta_time();
    Transform& self = transform();
    const Vec3 here = self.position();
    const float aim_heading = heading_of(aim_rot);
    const bool placed = last_target_ != target || (aim - last_aim_).length() > kJump;

    float yaw = aim_heading;
    float y = aim.y + height;
    if (!placed) {
        // Turn on with the target, then ease what is left: no lag in a steady
        // bend. A spin is faster than any bend: the camera eases after it.
        const float most = kFollowTurnRate * dt;
        const float turned = std::clamp(std::remainder(aim_heading - last_heading_, 360.0f), -most, most);
        yaw = ease_angle(heading_of(self.rotation()) + turned, aim_heading, rotationDamping * dt);
        y = here.y + (aim.y + height - here.y) * std::clamp(heightDamping * dt, 0.0f, 1.0f);
        y = std::clamp(y, aim.y + height - maxHeightLag, aim.y + height + maxHeightLag);
    }
    last_target_ = target;
    last_aim_ = aim;
    last_heading_ = aim_heading;
    Vec3 behind = Quat::angle_axis(yaw, Vec3::up()).rotate(Vec3::forward()) * distance;
    Vec3 pos = aim - behind;
    pos.y = y;
    self.set_position(pos);
    self.set_rotation(look_rotation(pos, aim));
}

void SmoothFollow::describe(ClassBuilder<SmoothFollow>& c) {
    c.field("target", &SmoothFollow::target)
        .field("distance", &SmoothFollow::distance)
        .field("height", &SmoothFollow::height)
        .field("heightDamping", &SmoothFollow::heightDamping)
        .field("rotationDamping", &SmoothFollow::rotationDamping)
        .field("maxHeightLag", &SmoothFollow::maxHeightLag);
}

}  // namespace bl
