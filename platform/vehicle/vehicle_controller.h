#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {

/// Drives a car: engine, brakes and steering from the input layer. The two
/// steering-input switches are global, shared by every car.
class VehicleController final : public Component {
public:
    /// Tilting the device steers (on desktop: a controller's stick or the mouse).
    static bool accelerometer_steering;
    /// An on-screen steering wheel steers.
    static bool wheel_steering;

    float maxMotorTorque = 1500;  ///< newton metres at the driven wheels
    float maxBrakeTorque = 3000;  ///< newton metres
    float maxSteerAngle = 30;     ///< degrees
    float topSpeed = 40;          ///< metres per second
    float grip = 1;               ///< tyre friction factor

    // Input of this frame, -1..1 (throttle below 0 reverses), set by the input layer.
    float throttle = 0;
    float steer = 0;
    bool handbrake = false;

    static void describe(ClassBuilder<VehicleController>& c);
};

}  // namespace bl
