/*
 * Ties the two physics components to the world's registration calls, adding them on enable and
 * removing them on disable, and lists their fields by name for reflection.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace bl {

// Without a physics world (a bare engine in a test) the components are plain data.

void Rigidbody::OnEnable() {
    if (auto* w = engine().service<PhysicsWorld>()) w->add_body(*this);
}

void Rigidbody::OnDisable() {
    // No pointer is kept from OnEnable: the world is looked up afresh, and a null result skips the
    // removal.
    if (auto* w = engine().service<PhysicsWorld>()) w->remove_body(*this);
}

void Rigidbody::describe(ClassBuilder<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("velocity", &Rigidbody::velocity)
        .field("angularVelocity", &Rigidbody::angularVelocity);
}

void BoxCollider::OnEnable() {
    if (auto* w = engine().service<PhysicsWorld>()) w->add_collider(*this);
}

void BoxCollider::OnDisable() {
    if (auto* w = engine().service<PhysicsWorld>()) w->remove_collider(*this);
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
    // Size and centre are read when the object becomes active, so values set later through these
    // names don't reshape a box already in the world.
    c.field("size", &BoxCollider::size)
        .field("center", &BoxCollider::center)
        .field("isTrigger", &BoxCollider::isTrigger)
        .field("grip", &BoxCollider::grip)
        .field("rolling", &BoxCollider::rolling)
        .field("drag", &BoxCollider::drag);
}

}  // namespace bl
