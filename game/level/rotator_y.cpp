/*
 * Scales the turn by the frame's delta time, so the speed ignores frame rate.
 */
#include "game/level/rotator_y.h"

#include "platform/engine/engine.h"

void RotatorY::Update() {
    transform().rotate_local(bl::Vec3::up(), rotationVelocityY * engine().delta_time());
}

void RotatorY::describe(bl::ClassBuilder<RotatorY>& c) {
    c.field("rotationVelocityY", &RotatorY::rotationVelocityY);
}
