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
// Springs: Bullet measures stiffness per unit of the car's mass, so every car
// sags alike and stands at the same height whatever it weighs.
constexpr float kStiffness = 35.0f;                  // per second squared, per wheel
constexpr float kSag = kGravity / (4 * kStiffness);  // metres, at rest on four wheels
constexpr float kRestLength = 0.40f;                 // metres
constexpr float kTravel = 0.30f;                     // metres of compression at most
constexpr float kDampCompression = 0.4f * 5.916f;    // about 0.4 of critical (sqrt(stiffness))
constexpr float kDampRelaxation = 0.6f * 5.916f;
constexpr float kFriction = 1.5f;        // tyre friction at grip 1
constexpr float kRollInfluence = 0.08f;  // how much cornering force rolls the body
constexpr float kReverseTop = 9.0f;      // metres per second
constexpr float kSteerFade = 22.0f;      // metres per second: the lock halves here
constexpr float kTopDrag = 0.3f;         // m/s² of air drag at top speed
constexpr float kCoast = 0.1f;           // of gravity: rolling resistance, engine braking
constexpr float kHold = 1.0f;            // of gravity: the brake that keeps a car parked
constexpr float kCornerGrip = 1.0f;      // of the tyres' friction: the most that full lock asks at speed
constexpr float kPi = std::numbers::pi_v<float>;

// Taper the drive over the last few per cent below the cap, so the cap holds without a jolt.
float taper(float speed, float cap) {
    if (cap <= 0) return 0;
    return std::clamp((cap - speed) / (0.04f * cap), 0.0f, 1.0f);
}

float clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

}  // namespace

float VehicleController::steer_limit(float speed) const {
    const float fade = maxSteerAngle / (1 + std::fabs(speed) / kSteerFade);
    // At road speed full lock asks no more of the tyres than they give, so the
    // car turns instead of sliding, and a short tap turns it a little.
    const float v2 = speed * speed;
    if (v2 < 1) return fade;
    const float corner = kCornerGrip * kFriction * std::max(0.1f, grip) * kGravity;  // m/s²
    return std::min(fade, std::atan(wheelbase_ * corner / v2) * 180 / kPi);
}

void VehicleController::OnEnable() {
    button_steer_ = 0;  // a car put back starts with its wheels straight
    if (auto* w = engine().service<PhysicsWorld>()) w->add_vehicle(gameObject(), *this);
}

void VehicleController::OnDisable() {
    if (auto* w = engine().service<PhysicsWorld>()) w->remove_vehicle(*this);
    vehicle_ = nullptr;
    speed_ = 0;
    wheel_angle_ = 0;
    grounded_ = 0;
}

float VehicleController::chassis_floor(const ChassisGeometry&) {
    // The wheel centres at rest: below them there are only tyres.
    return -kRideHeight + kWheelRadius + 0.02f;
}

void VehicleController::build_vehicle(btRaycastVehicle& v, const ChassisGeometry& g) {
    vehicle_ = &v;
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = kStiffness;
    tuning.m_suspensionCompression = kDampCompression;
    tuning.m_suspensionDamping = kDampRelaxation;
    tuning.m_maxSuspensionTravelCm = kTravel * 100;
    tuning.m_frictionSlip = kFriction * grip;
    tuning.m_maxSuspensionForce = g.mass * kGravity * 6;

    const float cx = (g.min.x + g.max.x) * 0.5f;
    const float cz = (g.min.z + g.max.z) * 0.5f;
    const float half_track = std::max(0.3f, (g.max.x - g.min.x) * 0.5f - 0.25f);
    const float half_base = std::max(0.5f, (g.max.z - g.min.z) * 0.31f);
    wheelbase_ = 2 * half_base;
    // Where the springs hang: so that, sagged under the car's weight, the wheels
    // touch the road kRideHeight below the origin.
    const float hang = -kRideHeight + kWheelRadius + kRestLength - kSag;
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const btVector3 at[4] = {{cx - half_track, hang, cz + half_base},
                             {cx + half_track, hang, cz + half_base},
                             {cx - half_track, hang, cz - half_base},
                             {cx + half_track, hang, cz - half_base}};
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = v.addWheel(at[i], down, axle, kRestLength, kWheelRadius, tuning, i < 2);
        w.m_rollInfluence = kRollInfluence;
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
    button_steer_ = ButtonSteering{}.step(button_steer_, in->buttons(), dt);
    throttle = in->throttle();
    steer = choose_steering(*in, accelerometer_steering, wheel_steering, button_steer_);
}

void VehicleController::vehicle_tick(btRaycastVehicle& v, btRigidBody& chassis, float dt) {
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
        else engine_force = t * drive * taper(-forward, kReverseTop);
    } else {
        brake_force = mass * kGravity * (std::fabs(forward) < 0.3f ? kHold : kCoast);
    }
    for (int i = 0; i < 4; ++i) {
        float wheel_brake = brake_force / 4;
        float wheel_engine = engine_force / 4;
        if (handbrake && i >= 2) {
            wheel_brake = brakes / 2;
            wheel_engine = 0;
        }
        v.applyEngineForce(wheel_engine, i);
        v.setBrake(wheel_brake * dt, i);  // Bullet takes the brake as an impulse per step
    }
    const float angle = clamp1(steer) * steer_limit(forward) * kPi / 180;
    v.setSteeringValue(angle, 0);
    v.setSteeringValue(angle, 1);
    wheel_angle_ = angle * 180 / kPi;
    // Air drag, so that a car let go slows down and the cap is met gently.
    if (topSpeed > 0 && mass > 0) {
        const float c = kTopDrag * mass / (topSpeed * topSpeed);
        chassis.applyCentralForce(-velocity * (c * velocity.length()));
    }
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
        if (std::fabs(w.m_raycastInfo.m_suspensionLength - (kRestLength - kSag)) > 0.02f) return false;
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
