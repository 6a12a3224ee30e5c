#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace bl {

/// A rigid body on a scene object. While kinematic it is moved only by its
/// transform (props, a car being put back) and pushes dynamic bodies.
class Rigidbody final : public Component {
public:
    float mass = 1;             ///< kilograms
    bool isKinematic = false;
    Vec3 velocity;              ///< metres per second, world space
    Vec3 angularVelocity;       ///< radians per second, world space

    void set_kinematic(bool k) { isKinematic = k; }
    static void describe(ClassBuilder<Rigidbody>& c);
};

/// An axis-aligned box in the object's own frame: a solid collider, or a
/// trigger volume whose entries reach the contact steps.
class BoxCollider final : public Component {
public:
    Vec3 size{1, 1, 1};  ///< metres, full extents
    Vec3 center;         ///< offset in the object's frame
    bool isTrigger = false;

    static void describe(ClassBuilder<BoxCollider>& c);
};

}  // namespace bl
