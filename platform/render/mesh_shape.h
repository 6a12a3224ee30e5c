#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace bl {

/// What a scene object looks like: a simple procedural shape in the object's
/// frame. The front end draws every active one; headless runs ignore them.
class MeshShape final : public Component {
public:
    /// `Water` is a dead zone's surface: drawn as a box until it has a look of its own.
    enum class Kind {
        Box = 0,
        Wedge = 1,
        Cylinder = 2,
        Sphere = 3,
        Car = 4,
        Saw = 5,
        Flag = 6,
        Ring = 7,
        Water = 8
    };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};  ///< metres, full extents
    Vec3 offset;         ///< in the object's frame
    Color color;
    int variant = 0;  ///< style within a kind (a car's body style, say)

    static void describe(ClassBuilder<MeshShape>& c);
};

}  // namespace bl
