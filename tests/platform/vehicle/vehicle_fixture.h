/*
 * Turns a handful of car figures into a scene object that a test can drive, and reads back which
 * way that object points.
 */
#pragma once

#include <numbers>
#include <string>

#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/platform/physics/physics_fixture.h"

namespace bl::test {

// Tests also fill this by position, mass through steer, so the order of the fields matters to
// them.
struct CarSetup {
    float mass = 1200;
    float torque = 1500;
    float top_speed = 40;
    float grip = 1;
    float steer = 30;
    bool player = true;
};

/// A car as the level scene builds one: body, vehicle, a box round it all.
inline void add_car(SceneBuilder& b, const std::string& name, Vec3 at, const CarSetup& s = {},
                    Quat rot = {}) {
    auto car = b.object(name).at(at).rot(rot);
    if (s.player) car.tag("Player");
    car.add("Rigidbody").set("mass", s.mass);
    car.add("VehicleController")
        .set("maxMotorTorque", s.torque)
        .set("topSpeed", s.top_speed)
        .set("grip", s.grip)
        .set("maxSteerAngle", s.steer);
    car.add("BoxCollider").set("size", Vec3{1.9f, 1.3f, 4.3f}).set("center", Vec3{0, -0.1f, 0});
    car.add("Probe").set("label", name);
}

// The angle in the ground plane, from -180 to 180: facing +z gives 0, facing +x gives atan2(1, 0),
// which is 90.
inline float heading_deg(const Transform& t) {
    Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * 180.0f / std::numbers::pi_v<float>;
}

}  // namespace bl::test
