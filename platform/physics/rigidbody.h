#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/physics/ground_surface.h"

namespace bl {

/// A rigid body on a scene object, simulated by the engine's physics world
/// while the object is active. While kinematic it is moved only by its
/// transform (props, a car being put back) and pushes dynamic bodies; the
/// switch may be flipped at any time and takes effect at the next physics step.
/// Its solid colliders are those of its object and of descendants without a
/// body of their own.
class Rigidbody final : public Component {
public:
    float mass = 1;  ///< kilograms
    bool isKinematic = false;
    Vec3 velocity;         ///< metres per second, world space; written by every physics step
    Vec3 angularVelocity;  ///< radians per second, world space; written by every physics step

    void set_kinematic(bool k) { isKinematic = k; }
    void OnEnable() override;
    void OnDisable() override;
    static void describe(ClassBuilder<Rigidbody>& c);
};

/// A box in the object's own frame: a solid collider, or a trigger volume
/// whose entries reach the contact steps. A solid box on an object without a
/// body is fixed course geometry; once its transform moves (a turning prop)
/// it becomes a kinematic body that pushes the cars it meets. Size and centre
/// are read when the object becomes active. A car's wheels on it meet the
/// ground its last three fields make (the first collider's, for a body of several).
class BoxCollider final : public Component {
public:
    Vec3 size{1, 1, 1};  ///< metres, full extents
    Vec3 center;         ///< offset in the object's frame
    bool isTrigger = false;
    float grip = 1;     ///< factor on the tyres' friction of the wheels on it
    float rolling = 0;  ///< rolling resistance it adds, a share of the weight on a wheel
    float drag = 0;     ///< per second: m/s² of resistance for every m/s of speed

    GroundSurface surface() const { return {grip, rolling, drag}; }

    void OnEnable() override;
    void OnDisable() override;
    static void describe(ClassBuilder<BoxCollider>& c);
};

}  // namespace bl
