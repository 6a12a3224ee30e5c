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
    /// `Water` is a dead zone's flat surface: a front end draws it as water
    /// whatever its `surface` says.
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
    /// What the shape is made of, which tells a front end how to draw it.
    enum class Surface {
        Plain = 0,   ///< painted in its colour
        Road = 1,    ///< asphalt with lane and edge markings and kerbs, lying on the ground
        Bridge = 2,  ///< a road raised high over a drop: deep sides, edge posts, piers below
        Grass = 3,   ///< the ground
        Water = 4,   ///< see-through and moving
        Void = 5,    ///< a drop with no bottom in sight
        Hazard = 6,  ///< a thing that hurts: painted with warning stripes
        Glow = 7,    ///< lit from within (a gate to drive through)
    };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};  ///< metres, full extents
    Vec3 offset;         ///< in the object's frame
    Color color;
    int variant = 0;  ///< style within a kind (a car's body style, say)
    Surface surface = Surface::Plain;
    /// Degrees between the two end faces of a road piece (positive: it bends
    /// right). Each end is cut half of it about the centre line, so the pieces
    /// of a bend meet edge to edge along the bend's radii.
    float mitre = 0;
    /// Metres of road laid before this piece: markings run on from piece to piece.
    float along = 0;

    static void describe(ClassBuilder<MeshShape>& c);
};

}  // namespace bl
