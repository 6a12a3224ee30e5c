/*
 * Turns by rate times frame time: 100 over a 0.02 s frame gives 2 degrees.
 */
#include "game/level/rotator_z.h"

#include "platform/engine/engine.h"

void RotatorZ::Update() {
    transform().rotate_local(bl::Vec3::forward(), rotationVelocityZ * engine().delta_time());
}

void RotatorZ::describe(bl::ClassBuilder<RotatorZ>& c) {
    c.field("rotationVelocityZ", &RotatorZ::rotationVelocityZ);
}
