#include "platform/input/driving_input.h"

#include <algorithm>
#include <cmath>

namespace bl {

namespace {
float clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }
}  // namespace

float ButtonSteering::step(float current, float target, float dt) const {
    // Steering against the current direction first brings it back, at the return rate.
    const bool returning = target == 0 || (current != 0 && (target > 0) != (current > 0));
    const float rate = (returning ? return_rate : turn_rate) * dt;
    if (target == 0) {
        if (std::fabs(current) <= rate) return 0;
        return current - std::copysign(rate, current);
    }
    return std::clamp(current + std::copysign(rate, target), -1.0f, 1.0f);
}

float choose_steering(const DrivingInput& in, bool accelerometer, bool wheel, float button_value) {
    if (accelerometer) {
        // A small dead zone: a phone held almost level drives straight.
        float t = clamp1(in.tilt);
        constexpr float dead = 0.05f;
        if (std::fabs(t) < dead) return 0;
        return std::copysign((std::fabs(t) - dead) / (1 - dead), t);
    }
    if (wheel) return clamp1(in.wheel);
    return clamp1(button_value);
}

}  // namespace bl
