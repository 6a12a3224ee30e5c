#include "platform/vehicle/vehicle_controller.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/physics/bullet_math.h"

namespace bl {

bool VehicleController::accelerometer_steering = false;
bool VehicleController::wheel_steering = false;

namespace {

constexpr float kGravity = 9.81f;
constexpr const VehicleTuning& kTune = kVehicleTuning;
constexpr float kSag = kGravity / (4 * kTune.stiffness);  // metres, at rest on four wheels
constexpr float kPi = std::numbers::pi_v<float>;

// Taper the drive over the last few per cent below the cap, so the cap holds without a jolt.
float taper(float speed, float cap) {
    if (cap <= 0) return 0;
    return std::clamp((cap - speed) / (0.04f * cap), 0.0f, 1.0f);
}

float clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

/// The tilt as it steers: a small dead zone, so that a phone held almost level drives straight.
float tilt_steering(float tilt) {
    const float t = clamp1(tilt);
    constexpr float dead = 0.05f;
    if (std::fabs(t) < dead) return 0;
    return std::copysign((std::fabs(t) - dead) / (1 - dead), t);
}

float toward(float from, float to, float by) {
    if (std::fabs(to - from) <= by) return to;
    return from + std::copysign(by, to - from);
}

}  // namespace

float KeySteering::step(float current, float target, float dt) const {
    const float t = clamp1(target);
    // Back toward straight at the return rate (across it too, when the other
    // way is held), away from it at the turn rate.
    if (current != 0 && (t == 0 || (t > 0) != (current > 0))) return toward(current, 0, return_rate * dt);
    if (std::fabs(t) < std::fabs(current)) return toward(current, t, return_rate * dt);
    return toward(current, t, turn_rate * dt);
}

float VehicleController::steer_limit(float speed) const {
    const float fade = maxSteerAngle / (1 + std::fabs(speed) / kTune.steer_fade);
    // At road speed full lock asks no more of the tyres than they give, so the
    // car turns instead of sliding.
    const float v2 = speed * speed;
    if (v2 < 1) return fade;
    const float corner = kTune.corner_grip * kTune.friction * std::max(0.1f, grip) * kGravity;  // m/s²
    return std::min(fade, std::atan(wheelbase_ * corner / v2) * 180 / kPi);
}

float VehicleController::key_limit(float speed) const {
    const float lock = steer_limit(speed);
    const float v = std::fabs(speed);
    if (v < 1) return lock;
    // The yaw rate a held key asks for: the tuning's, or at speed what the
    // key's share of the tyres' grip allows (lateral acceleration = v × yaw rate).
    const float grip_rate = kTune.key_corner_grip * kTune.friction * std::max(0.1f, grip) * kGravity / v;
    const float rate = std::min(kTune.key_yaw_rate * kPi / 180, grip_rate);  // radians per second
    return std::min(lock, std::atan(wheelbase_ * rate / v) * 180 / kPi);
}

void VehicleController::OnEnable() {
    key_steer_ = 0;  // a car put back starts with its wheels straight
    by_keys_ = false;
    if (auto* w = engine().service<PhysicsWorld>()) w->add_vehicle(gameObject(), *this);
}

void VehicleController::OnDisable() {
    if (auto* w = engine().service<PhysicsWorld>()) w->remove_vehicle(*this);
    vehicle_ = nullptr;
    speed_ = 0;
    wheel_angle_ = 0;
    grounded_ = 0;
    off_road_ = 0;
}

float VehicleController::chassis_floor(const ChassisGeometry&) {
    // The wheel centres at rest: below them there are only tyres.
    return -kRideHeight + kWheelRadius + 0.02f;
}

void VehicleController::build_vehicle(btRaycastVehicle& v, const ChassisGeometry& g) {
    vehicle_ = &v;
    btRaycastVehicle::btVehicleTuning tuning;
    // Damping as a share of critical: sqrt(stiffness) per unit of mass.
    const float critical = std::sqrt(kTune.stiffness);
    tuning.m_suspensionStiffness = kTune.stiffness;
    tuning.m_suspensionCompression = kTune.damp_compression * critical;
    tuning.m_suspensionDamping = kTune.damp_relaxation * critical;
    tuning.m_maxSuspensionTravelCm = kTune.travel * 100;
    tuning.m_frictionSlip = kTune.friction * grip;
    tuning.m_maxSuspensionForce = g.mass * kGravity * 6;

    const float cx = (g.min.x + g.max.x) * 0.5f;
    const float cz = (g.min.z + g.max.z) * 0.5f;
    const float half_track = std::max(0.3f, (g.max.x - g.min.x) * 0.5f - 0.25f);
    const float half_base = std::max(0.5f, (g.max.z - g.min.z) * 0.31f);
    wheelbase_ = 2 * half_base;
    // Where the springs hang: so that, sagged under the car's weight, the wheels
    // touch the road kRideHeight below the origin.
    const float hang = -kRideHeight + kWheelRadius + kTune.rest_length - kSag;
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const btVector3 at[4] = {{cx - half_track, hang, cz + half_base},
                             {cx + half_track, hang, cz + half_base},
                             {cx - half_track, hang, cz - half_base},
                             {cx + half_track, hang, cz - half_base}};
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = v.addWheel(at[i], down, axle, kTune.rest_length, kWheelRadius, tuning, i < 2);
        w.m_rollInfluence = kTune.roll_influence;
        if (i >= 2) w.m_frictionSlip *= kTune.rear_grip;  // as every step sets it again
    }
    btRigidBody* chassis = v.getRigidBody();
    chassis->setDamping(0, 0.25f);  // the air drag below slows the car; damping would blunt the engine
    v.resetSuspension();
    for (int i = 0; i < 4; ++i) v.updateWheelTransform(i, false);
}

void VehicleController::read_driver(float dt) {
    if (!gameObject().compare_tag("Player")) return;
    auto* in = engine().service<DrivingInput>();
    if (!in) return;
    throttle = in->throttle();
    const bool tilt = accelerometer_steering, wheel = !tilt && wheel_steering;
    // The buttons steer with every scheme, the stick with the buttons' own;
    // once they are let go and straight, the tilt or the wheel steers again.
    float target = in->buttons();
    if (target == 0 && !tilt && !wheel) target = clamp1(in->stick);
    key_steer_ = KeySteering{}.step(key_steer_, target, dt);
    by_keys_ = key_steer_ != 0 || target != 0 || (!tilt && !wheel);
    if (by_keys_) steer = key_steer_;
    else if (tilt) steer = tilt_steering(in->tilt);
    else steer = clamp1(in->wheel);
}

void VehicleController::vehicle_tick(btRaycastVehicle& v, btRigidBody& chassis, float dt,
                                     std::span<const GroundSurface> ground) {
    read_driver(dt);
    const float mass = chassis.getInvMass() > 0 ? 1 / chassis.getInvMass() : 0;
    const btVector3 velocity = chassis.getLinearVelocity();
    const float forward = velocity.dot(v.getForwardVector());
    const float t = clamp1(throttle);
    const float drive = std::max(0.0f, maxMotorTorque) / kWheelRadius;  // newtons, all wheels
    const float brakes = std::max(0.0f, maxBrakeTorque) / kWheelRadius;
    float engine_force = 0, brake_force = 0;
    if (t > 0) {
        if (forward < -0.5f) brake_force = t * brakes;  // rolling backwards: the pedal brakes first
        else engine_force = t * drive * taper(forward, topSpeed);
    } else if (t < 0) {
        if (forward > 0.5f) brake_force = -t * brakes;
        else engine_force = t * drive * taper(-forward, kTune.reverse_top);
    } else {
        brake_force = mass * kGravity * (std::fabs(forward) < 0.3f ? kTune.hold : kTune.coast);
    }
    for (int i = 0; i < 4; ++i) {
        const float share = i < 2 ? kTune.front_brakes : 1 - kTune.front_brakes;
        float wheel_brake = brake_force * share / 2;
        float wheel_engine = engine_force / 4;
        if (handbrake && i >= 2) {
            wheel_brake = brakes / 2;
            wheel_engine = 0;
        }
        v.applyEngineForce(wheel_engine, i);
        v.setBrake(wheel_brake * dt, i);  // Bullet takes the brake as an impulse per step
    }
    const float lock = by_keys_ ? key_limit(forward) : steer_limit(forward);
    const float angle = clamp1(steer) * lock * kPi / 180;
    v.setSteeringValue(angle, 0);
    v.setSteeringValue(angle, 1);
    wheel_angle_ = angle * 180 / kPi;
    // The tail held in: turning faster than the front wheels ask, on the
    // ground, the car is turned back toward what they ask.
    if (kTune.tail_hold > 0 && grounded_ >= 1 && std::fabs(forward) > 2) {
        const btVector3 up = chassis.getWorldTransform().getBasis().getColumn(1);
        const float yaw = chassis.getAngularVelocity().dot(up);
        const float asked = forward * std::tan(angle) / std::max(0.5f, wheelbase_);
        const float excess = yaw - asked;
        if (excess * yaw > 0 && std::fabs(yaw) > std::fabs(asked)) {
            const btVector3 inertia = chassis.getInvInertiaDiagLocal();
            const float iyy = inertia.y() > 0 ? 1 / inertia.y() : 0;
            chassis.applyTorque(up * (-kTune.tail_hold * excess * iyy));
        }
    }
    // Air drag, so that a car let go slows down and the cap is met gently.
    if (topSpeed > 0 && mass > 0) {
        const float c = kTune.top_drag * mass / (topSpeed * topSpeed);
        chassis.applyCentralForce(-velocity * (c * velocity.length()));
    }
    // The ground under each wheel: its grip on the tyres, and what it holds
    // back, each wheel carrying a quarter of the weight (a wheel in the air
    // meets a road's, which holds nothing back).
    float resist = 0;  // m/s²
    const btVector3 flat(velocity.x(), 0, velocity.z());
    const float pace = flat.length();
    off_road_ = 0;
    for (int i = 0; i < v.getNumWheels(); ++i) {
        const GroundSurface g = static_cast<std::size_t>(i) < ground.size()
                                    ? ground[static_cast<std::size_t>(i)]
                                    : GroundSurface{};
        btWheelInfo& w = v.getWheelInfo(i);
        w.m_frictionSlip = kTune.friction * grip * (i >= 2 ? kTune.rear_grip : 1.0f) * g.grip;
        if (!(g == GroundSurface{})) ++off_road_;
        resist += (g.rolling * kGravity + g.drag * pace) / 4;
    }
    // Gently to nothing at a walk, so that a car at rest is not pushed about.
    if (resist > 0 && pace > 0.01f && mass > 0)
        chassis.applyCentralForce(-flat / pace * (mass * resist * std::min(1.0f, pace / 0.5f)));
}

void VehicleController::vehicle_moved(btRaycastVehicle& v) {
    const btRigidBody* chassis = v.getRigidBody();
    speed_ = chassis->getLinearVelocity().dot(v.getForwardVector());
    grounded_ = 0;
    for (int i = 0; i < v.getNumWheels() && i < 4; ++i) {
        if (v.getWheelInfo(i).m_raycastInfo.m_isInContact) ++grounded_;
        v.updateWheelTransform(i, false);
        const btTransform& wt = v.getWheelInfo(i).m_worldTransform;
        wheels_[static_cast<std::size_t>(i)] = {from_bt(wt.getOrigin()), from_bt(wt.getRotation())};
    }
}

bool VehicleController::vehicle_resting(btRaycastVehicle& v) {
    for (int i = 0; i < v.getNumWheels(); ++i) {
        btWheelInfo& w = v.getWheelInfo(i);
        v.updateWheelTransform(i, false);
        v.rayCast(w);
        if (!w.m_raycastInfo.m_isInContact || w.m_raycastInfo.m_contactNormalWS.y() < 0.7f) return false;
        if (std::fabs(w.m_raycastInfo.m_suspensionLength - (kTune.rest_length - kSag)) > 0.02f) return false;
    }
    return v.getNumWheels() > 0;
}

bool VehicleController::vehicle_driven() {
    read_driver(0);
    return std::fabs(throttle) > 0.001f || std::fabs(steer) > 0.001f || handbrake;
}

void VehicleController::vehicle_lost() {
    vehicle_ = nullptr;
    grounded_ = 0;
}

void VehicleController::describe(ClassBuilder<VehicleController>& c) {
    c.class_field("accelerometer_steering", &VehicleController::accelerometer_steering)
        .class_field("wheel_steering", &VehicleController::wheel_steering)
        .field("maxMotorTorque", &VehicleController::maxMotorTorque)
        .field("maxBrakeTorque", &VehicleController::maxBrakeTorque)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("topSpeed", &VehicleController::topSpeed)
        .field("grip", &VehicleController::grip)
        .field("throttle", &VehicleController::throttle)
        .field("steer", &VehicleController::steer)
        .field("handbrake", &VehicleController::handbrake)
        .on_reset([] {
            accelerometer_steering = false;
            wheel_steering = false;
        });
}

}  // namespace bl
