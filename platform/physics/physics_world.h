#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"
#include "platform/physics/ground_surface.h"

class btRaycastVehicle;
class btRigidBody;
class btDiscreteDynamicsWorld;

namespace bl {

class Engine;
class SceneObject;
class Rigidbody;
class BoxCollider;

/// A world pose: position (metres) and rotation.
struct Pose {
    Vec3 position;
    Quat rotation;
};

/// The shape a vehicle is built around: the chassis colliders' bounds in the
/// body's own frame (metres) and the body's mass (kilograms).
struct ChassisGeometry {
    Vec3 min;
    Vec3 max;
    float mass = 1;
};

/// What a vehicle component gives the physics world: it builds its wheels
/// once the chassis body exists and is told of every fixed step.
class VehicleClient {
public:
    virtual ~VehicleClient() = default;
    /// The lowest height (metres, body frame) the chassis body may reach: the
    /// wheels carry the car, so the body's colliders are cut off below it.
    virtual float chassis_floor(const ChassisGeometry& chassis) = 0;
    /// The Bullet vehicle was just made around the chassis; add the wheels.
    virtual void build_vehicle(btRaycastVehicle& vehicle, const ChassisGeometry& chassis) = 0;
    /// Before every fixed step of `dt` seconds: apply engine, brakes and
    /// steering. `ground`: what each wheel stood on at the last step (in the
    /// order the wheels were added; a road for a wheel in the air).
    virtual void vehicle_tick(btRaycastVehicle& vehicle, btRigidBody& chassis, float dt,
                              std::span<const GroundSurface> ground) = 0;
    /// After the frame's steps: the simulation has moved the car on.
    virtual void vehicle_moved(btRaycastVehicle& vehicle) { (void)vehicle; }
    /// The Bullet vehicle is about to go (its chassis left the world).
    virtual void vehicle_lost() {}
    /// Whether the car stands on its wheels at rest where it is: put there by
    /// the game, it is then held still until it is driven or hit.
    virtual bool vehicle_resting(btRaycastVehicle& vehicle) {
        (void)vehicle;
        return false;
    }
    /// Whether the driver asks for anything (throttle, steering, handbrake).
    virtual bool vehicle_driven() { return true; }
};

/// Told of every fixed step the world runs: for what must see the simulation
/// step by step (a recording of the driver's inputs, a replay feeding them).
class StepListener {
public:
    virtual ~StepListener() = default;
    /// Before fixed step `step` (counted from 1 since the world began): the
    /// vehicles read their drivers right after this.
    virtual void before_step(std::int64_t step) = 0;
    /// After fixed step `step`: the bodies stand where it left them
    /// (`simulated_pose`); the contacts it began are dispatched with the frame.
    virtual void after_step(std::int64_t step) = 0;
};

/// The rigid-body world of the engine: the one owner of the Bullet world and
/// of every body, trigger volume and vehicle in it.
///
/// Components register themselves when their object becomes active and leave
/// when it is deactivated or destroyed. The world steps at a fixed 60 Hz from
/// the frame's game time, writes the simulated poses back to the transforms
/// and then hands every new contact (once per pair and entry) to the engine.
/// A solid collider on an object without a body is static course geometry
/// until its transform moves; from then on it is a kinematic body that pushes
/// what it meets.
class PhysicsWorld {
public:
    /// Seconds of game time per fixed step.
    static constexpr float kFixedStep = 1.0f / 60.0f;
    /// Fixed steps at most per frame; a longer frame loses the rest of its time.
    static constexpr int kMaxStepsPerFrame = 12;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- Registration by the components ------------------------------------
    void add_body(Rigidbody& body);
    void remove_body(Rigidbody& body);
    void add_collider(BoxCollider& collider);
    void remove_collider(BoxCollider& collider);
    /// A vehicle around the body of `chassis`; built as soon as that body exists.
    void add_vehicle(SceneObject& chassis, VehicleClient& client);
    void remove_vehicle(VehicleClient& client);

    /// When the world holds nothing (a scene has gone), starts a new Bullet
    /// world with no history and no time owed, so that the next scene plays
    /// as if it were the first; false (and nothing done) otherwise.
    bool begin_anew();

    // --- The frame -----------------------------------------------------------
    /// Steps the world by `dt` seconds of game time and dispatches the contacts.
    void step(float dt);
    /// Brings the world up to date with the components enabled since the last
    /// step (a step does this itself), so that rays see them.
    void refresh();
    /// Told of every contact the world dispatches, just before the components
    /// are (the moving body first): for the console and tests.
    using ContactObserver = std::function<void(SceneObject& a, SceneObject& b, bool trigger)>;
    void set_contact_observer(ContactObserver observer);
    /// Adds a listener told of every fixed step, in the order added; it must
    /// be removed before it goes, and never from inside a call of its own.
    void add_step_listener(StepListener& listener);
    void remove_step_listener(StepListener& listener);

    // --- Reading -------------------------------------------------------------
    /// How far (0..1) rendering lies between the last two fixed steps.
    float interpolation() const { return accumulator_ / kFixedStep; }
    /// The pose to draw `object` at: between the last two simulated poses of a
    /// moving body; its transform's pose otherwise.
    Pose render_pose(const SceneObject& object) const;
    /// Whether `object` has a body or collider in the world now.
    bool contains(const SceneObject& object) const;
    /// Whether the body of `object` is simulated (dynamic), not kinematic or static.
    bool is_dynamic(const SceneObject& object) const;
    /// Whether the body of `object` is held at rest (a car put down and not yet driven).
    bool is_parked(const SceneObject& object) const;
    /// Whether the collider of `object` has started moving (a kinematic prop).
    bool is_moving_prop(const SceneObject& object) const;
    /// Fixed steps run since the world began.
    std::int64_t steps() const { return steps_; }
    /// While a contact is being dispatched, the fixed step in which the pair
    /// began to touch; otherwise the last step run. A frame of several steps
    /// dispatches its contacts after all of them.
    std::int64_t contact_step() const;
    /// Where the last fixed step left the body of `object` (the pose its
    /// transform gets at the end of the frame); its transform's pose when it
    /// has no moving body.
    Pose simulated_pose(const SceneObject& object) const;
    /// Bodies and trigger volumes in the world now.
    std::size_t object_count() const;
    /// The first solid hit on the segment from `from` to `to`, if any.
    std::optional<Vec3> ray_hit(Vec3 from, Vec3 to) const;

    btDiscreteDynamicsWorld& bullet_world();

private:
    struct Impl;
    struct Body;
    struct Trigger;
    struct Vehicle;
    struct Node;
    std::unique_ptr<Impl> impl_;
    float accumulator_ = 0;
    std::int64_t steps_ = 0;
};

}  // namespace bl
