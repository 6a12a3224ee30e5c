#pragma once

#include <array>

#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_shape.h"

namespace bl {

/// The procedural meshes a front end draws, one per shape kind and style.
/// Discs and rings come in three orientations (their axis along x, y or z).
namespace mesh_id {
inline constexpr int Box = 0;
inline constexpr int Wedge = 1;
inline constexpr int Cylinder = 2;
inline constexpr int Sphere = 3;
inline constexpr int Car = 4;  ///< Car + body style 0..8
inline constexpr int car_styles = 9;
inline constexpr int Saw = Car + car_styles;  ///< Saw + axis
/// Flag + style 0 (a gate: two posts and a banner across the top, its cloth
/// facing -z and +z) or 1 (a chequered flag on a pole).
inline constexpr int Flag = Saw + 3;
inline constexpr int Ring = Flag + 2;  ///< Ring + axis
/// A square in the x-z plane at y = 0, facing up, cut into a grid that
/// shares its vertices: a tile of ground or water, fogged at its corners.
inline constexpr int Tile = Ring + 3;
/// A car's wheel, its axle along x: a tyre, a rim and spokes that show it turn.
inline constexpr int Wheel = Tile + 1;
inline constexpr int count = Wheel + 1;
}  // namespace mesh_id

/// Which mesh draws a shape: its kind, its style (`variant`, wrapped into the
/// kind's range) and, for saws and rings, the axis of its thinnest extent.
int mesh_for(MeshShape::Kind kind, int variant, Vec3 size);

/// Builds mesh `id` (0 .. mesh_id::count - 1) in the unit box -0.5..0.5.
MeshData build_shape_mesh(int id);

/// Builds the car of body style 0..8 (see the table in car_meshes.cpp), without its wheels.
MeshData build_car_mesh(int style);

/// Where a car's wheels sit, in the unit box of its body: the hubs (front
/// left, front right, rear left, rear right; the nose is +z, left is -x), the
/// tyre's radius and half its width.
struct CarWheels {
    std::array<Vec3, 4> hubs{};
    float radius = 0.15f;
    float half_width = 0.07f;
};
CarWheels car_wheels(int style);

}  // namespace bl
