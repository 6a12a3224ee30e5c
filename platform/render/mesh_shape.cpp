/*
 * Registers the shape's fields for reflection, pairing each name with a member pointer; a field
 * not listed here is not described to the builder.
 */
#include "platform/render/mesh_shape.h"

namespace bl {

void MeshShape::describe(ClassBuilder<MeshShape>& c) {
    c.field("kind", &MeshShape::kind)
        .field("size", &MeshShape::size)
        .field("offset", &MeshShape::offset)
        .field("color", &MeshShape::color)
        .field("variant", &MeshShape::variant)
        .field("surface", &MeshShape::surface)
        .field("mitre", &MeshShape::mitre)
        .field("along", &MeshShape::along);
}

}  // namespace bl
