#include "game/level/up_down.h"

#include <cmath>
#include <numbers>

#include "platform/engine/engine.h"

void UpDown::Start() {
    halrfAmp = (maxY - minY) / 2;
    center = (maxY + minY) / 2;
}

void UpDown::Update() {
    alpha = alpha + velocity * 0.017453292f * engine().delta_time();
    // The phase restarts at 0 rather than wrapping: the little jump at the end
    // of each period is part of the motion.
    if (!(alpha < 2 * std::numbers::pi_v<float>)) alpha = 0;
    bl::Vec3 p = transform().position();
    transform().set_position({p.x, center + halrfAmp * std::sin(alpha), p.z});
}

void UpDown::describe(bl::ClassBuilder<UpDown>& c) {
    c.field("minY", &UpDown::minY)
        .field("maxY", &UpDown::maxY)
        .field("velocity", &UpDown::velocity)
        .field("halrfAmp", &UpDown::halrfAmp)
        .field("center", &UpDown::center)
        .field("alpha", &UpDown::alpha);
}
