#include "platform/physics/rigidbody.h"

namespace bl {

void Rigidbody::describe(ClassBuilder<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("velocity", &Rigidbody::velocity)
        .field("angularVelocity", &Rigidbody::angularVelocity);
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
    c.field("size", &BoxCollider::size).field("center", &BoxCollider::center).field("isTrigger", &BoxCollider::isTrigger);
}

}  // namespace bl
