#pragma once

namespace bl {

/// The driver's controls as the input devices last set them: the desktop
/// front end (keys, a game controller's stick, the mouse, the on-screen
/// wheel) and the console's autopilot both write here, and the vehicle
/// controller of the player car reads it at every physics step. A platform
/// service: `engine.service<DrivingInput>()`.
class DrivingInput {
public:
    bool accelerate = false;  ///< the accelerator button is held
    bool brake = false;       ///< the brake/reverse button is held
    bool left = false;        ///< the steer-left button is held
    bool right = false;       ///< the steer-right button is held
    float tilt = 0;           ///< device tilt, -1 (left) .. 1 (right)
    float wheel = 0;          ///< on-screen steering wheel angle, -1 (left) .. 1 (right)

    /// Accelerator minus brake: -1, 0 or 1.
    float throttle() const { return (accelerate ? 1.0f : 0.0f) - (brake ? 1.0f : 0.0f); }
    /// Right minus left button: -1, 0 or 1.
    float buttons() const { return (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f); }
    /// Everything released and centred.
    void clear() { *this = DrivingInput{}; }
};

/// How the steering buttons move the steering: a held button turns it at a
/// finite rate, a released one lets it come back a little faster.
struct ButtonSteering {
    float turn_rate = 3.5f;    ///< full-scale units per second while held
    float return_rate = 5.0f;  ///< full-scale units per second back to centre

    /// The steering after `dt` seconds with `target` -1, 0 or 1 held.
    float step(float current, float target, float dt) const;
};

/// The steering value (-1..1) that the two global switches choose: the tilt
/// with accelerometer steering, else the wheel with wheel steering, else the
/// smoothed buttons (`button_value`).
float choose_steering(const DrivingInput& in, bool accelerometer, bool wheel, float button_value);

}  // namespace bl
