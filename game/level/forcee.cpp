/*
 * Raises the car's engine torque from the keyboard and logs the value on each frame the key is
 * held.
 */
#include "game/level/forcee.h"

#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/input/keyboard.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {
constexpr int kKeyI = 'i';  // 105
}

void forcee::Update() {
    if (!engine().keyboard().held(kKeyI)) return;
    auto* vc = gameObject().get_component<bl::VehicleController>();
    if (!vc) return;
    vc->maxMotorTorque = 3000;
    // The torque as a plain number: the shortest %g form ("3000").
    char buf[32];
    // The float is widened because %g takes a double.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(vc->maxMotorTorque));
    engine().log().write(buf);
}

// No fields to register; the cast marks the parameter as deliberately unused.
void forcee::describe(bl::ClassBuilder<forcee>& c) { (void)c; }
