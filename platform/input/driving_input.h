#pragma once

namespace bl {

/// The driver's controls as the input devices last set them: the desktop
/// front end (keys, a game controller's stick, the mouse, the on-screen
/// wheel) and the console's autopilot both write here, and the vehicle
/// controller of the player car reads it at every physics step. A platform
/// service: `engine.service<DrivingInput>()`. The steering buttons (and the
/// keys that press them) steer with every control scheme; the stick steers
/// with the buttons scheme, the tilt and the wheel with their own.
class DrivingInput {
public:
    bool accelerate = false;  ///< the accelerator button is held
    bool brake = false;       ///< the brake/reverse button is held
    bool left = false;        ///< the steer-left button is held
    bool right = false;       ///< the steer-right button is held
    float tilt = 0;           ///< device tilt, -1 (left) .. 1 (right)
    float wheel = 0;          ///< on-screen steering wheel angle, -1 (left) .. 1 (right)
    float stick = 0;  ///< a pad's stick, -1 (left) .. 1 (right): steers as the buttons do, in proportion

    /// Accelerator minus brake: -1, 0 or 1.
    float throttle() const { return (accelerate ? 1.0f : 0.0f) - (brake ? 1.0f : 0.0f); }
    /// Right minus left button: -1, 0 or 1.
    float buttons() const { return (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f); }
    /// Everything released and centred.
    void clear() { *this = DrivingInput{}; }
};

}  // namespace bl
