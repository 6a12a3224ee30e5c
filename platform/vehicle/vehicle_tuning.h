#pragma once

#include "platform/physics/ground_surface.h"

namespace bl {

/// How every car drives, in one place. What differs from car to car (engine
/// torque, top speed, tyre grip, steering lock, mass) is the car's own, on
/// its `VehicleController`; this is the rest, shared by all of them.
struct VehicleTuning {
    // --- Springs. Bullet measures stiffness per unit of the car's mass, so
    // every car sags alike and stands at the same height whatever it weighs.
    float stiffness = 35;           ///< per second squared, per wheel: how hard the springs are
    float rest_length = 0.40f;      ///< metres of spring between the body and the wheel at rest
    float travel = 0.30f;           ///< metres the springs compress at most
    float damp_compression = 0.4f;  ///< share of critical damping while a spring closes
    float damp_relaxation = 0.6f;   ///< share of critical damping while it opens
    float roll_influence = 0.08f;   ///< how much cornering force rolls the body (0: none)

    // --- Tyres and what holds the car back.
    float friction = 1.5f;      ///< tyre friction at grip 1: the most they give, in g
    float rear_grip = 1.15f;    ///< the rear tyres' friction over the front's: at the limit the
                                ///< front lets go first and the car runs wide instead of spinning
    float front_brakes = 0.6f;  ///< the front wheels' share of the brakes: the rear ones keep
                                ///< grip to spare, so braking in a bend does not swing the tail out
    float tail_hold = 4;        ///< per second: once the car turns faster than its front wheels ask
                                ///< (the tail swinging out, on a landing say), how quickly the excess
                                ///< is taken back, so that it does not spin (0: never)
    float top_drag = 0.3f;      ///< m/s² of air drag at the car's top speed (it grows with speed squared)
    float coast = 0.1f;         ///< of gravity: rolling resistance and engine braking, pedals off
    float hold = 1.0f;          ///< of gravity: the brake that keeps a stopped car parked
    float reverse_top = 9;      ///< metres per second backwards at most

    // --- Steering by the tilt and the on-screen wheel: in proportion, up to full lock.
    float steer_fade = 22;     ///< metres per second: full lock halves at this speed
    float corner_grip = 1.0f;  ///< of the tyres' friction: the most full lock asks of them at speed

    // --- Steering by the keys, the on-screen buttons and a pad's stick: the
    // wheels go to an angle that shrinks with speed, so that a tap turns the
    // car by a like angle at any speed, and come straight as soon as let go.
    float key_turn_time = 0.06f;    ///< seconds for the wheels to reach the keys' angle
    float key_return_time = 0.05f;  ///< seconds for them to come back straight
    float key_yaw_rate = 30;        ///< degrees per second a held key turns the car at town speed
    float key_corner_grip = 0.75f;  ///< of the tyres' friction: the most a held key asks at speed

    // --- Off the road: the ground beside a road holds a car back more, the
    // more so the faster it goes, and its tyres hold less.
    GroundSurface grass{0.6f, 0.05f, 0.12f};
};

/// The tuning every car drives with.
inline constexpr VehicleTuning kVehicleTuning{};

/// How the keys' steering moves, in shares of the keys' angle at the car's
/// speed: toward what is held (-1, 0 or 1 from the buttons, a stick's share)
/// at the turn rate, and back toward straight at the return rate.
struct KeySteering {
    float turn_rate = 1 / kVehicleTuning.key_turn_time;      ///< full-scale units per second
    float return_rate = 1 / kVehicleTuning.key_return_time;  ///< full-scale units per second

    /// The steering after `dt` seconds with `target` (-1..1) held.
    float step(float current, float target, float dt) const;
};

}  // namespace bl
