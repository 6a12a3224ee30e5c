#pragma once

#include <array>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/vehicle_tuning.h"

namespace bl {

/// Drives a car on the physics world's raycast vehicle: four wheels on
/// springs under the body of the object's `Rigidbody`, all four driven,
/// front-wheel steering. Engine, brakes and steering are applied at every
/// fixed physics step from `throttle`, `steer` and `handbrake`; on the player
/// car (the active one tagged "Player") those come from the driving input
/// layer, the steering source chosen by the two global switches.
///
/// The figures are per car: `maxMotorTorque` over the wheel radius is the
/// drive force on flat road, `topSpeed` caps the speed, `grip` scales the
/// tyres' friction, `maxSteerAngle` is the lock at walking pace (it narrows
/// with speed). Everything else every car shares, in `kVehicleTuning`. At
/// rest on flat ground the car's origin stands `kRideHeight` above the road.
///
/// The steering buttons (and the keys) steer with every control scheme, a
/// pad's stick with the buttons scheme: the wheels go within a few hundredths
/// of a second to an angle that shrinks with speed (`key_limit`), so that a
/// short tap turns the car by a like angle at any speed, and come straight as
/// quickly. The tilt and the on-screen wheel steer in proportion up to full
/// lock (`steer_limit`).
class VehicleController final : public Component, private VehicleClient {
public:
    /// Tilting the device steers (on desktop: a controller's stick or the mouse).
    static bool accelerometer_steering;
    /// An on-screen steering wheel steers.
    static bool wheel_steering;

    float maxMotorTorque = 1500;  ///< newton metres at the driven wheels, all of them together
    float maxBrakeTorque = 3000;  ///< newton metres, all wheels together
    float maxSteerAngle = 30;     ///< degrees
    float topSpeed = 40;          ///< metres per second
    float grip = 1;               ///< tyre friction factor

    // Input of this frame, -1..1 (throttle below 0 reverses), set by the input layer.
    float throttle = 0;
    float steer = 0;
    bool handbrake = false;

    /// Metres from the road to the car's origin when it stands on flat ground.
    static constexpr float kRideHeight = 0.8f;
    /// Metres.
    static constexpr float kWheelRadius = 0.32f;

    /// Forward speed in metres per second (negative when reversing).
    float speed() const { return speed_; }
    /// Degrees the front wheels are turned at the last physics step (positive: right).
    float wheel_angle() const { return wheel_angle_; }
    /// Wheels touching the ground after the last physics step.
    int wheels_on_ground() const { return grounded_; }
    /// Whether the physics world has built this car's vehicle.
    bool has_vehicle() const { return vehicle_ != nullptr; }
    /// Degrees of front-wheel lock at full steering at `speed` (metres per second).
    float steer_limit(float speed) const;
    /// Degrees of front-wheel lock a held steering key reaches at `speed`
    /// (metres per second): at most `steer_limit`, and at speed what turns the
    /// car at the tuning's key yaw rate without asking more of the tyres than
    /// its key corner grip.
    float key_limit(float speed) const;
    /// Wheels on ground other than a road's (grass, say) at the last step.
    int wheels_off_road() const { return off_road_; }
    /// Whether the keys' steering (the buttons, the stick) steered at the last step.
    bool steering_by_keys() const { return by_keys_; }
    /// Metres between the front and the rear axle.
    float wheelbase() const { return wheelbase_; }
    /// World poses of the four wheels (front left, front right, rear left, rear right).
    const std::array<Pose, 4>& wheel_poses() const { return wheels_; }

    void OnEnable() override;
    void OnDisable() override;
    static void describe(ClassBuilder<VehicleController>& c);

private:
    float chassis_floor(const ChassisGeometry& chassis) override;
    void build_vehicle(btRaycastVehicle& vehicle, const ChassisGeometry& chassis) override;
    void vehicle_tick(btRaycastVehicle& vehicle, btRigidBody& chassis, float dt,
                      std::span<const GroundSurface> ground) override;
    void vehicle_moved(btRaycastVehicle& vehicle) override;
    void vehicle_lost() override;
    bool vehicle_resting(btRaycastVehicle& vehicle) override;
    bool vehicle_driven() override;
    void read_driver(float dt);

    btRaycastVehicle* vehicle_ = nullptr;
    float key_steer_ = 0;  // the keys' smoothed steering, in shares of key_limit
    bool by_keys_ = false;
    float speed_ = 0;
    float wheel_angle_ = 0;
    int grounded_ = 0;
    int off_road_ = 0;
    float wheelbase_ = 2.7f;
    std::array<Pose, 4> wheels_{};
};

}  // namespace bl
