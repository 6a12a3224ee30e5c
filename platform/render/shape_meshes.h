#pragma once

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
inline constexpr int Flag = Saw + 3;          ///< Flag + style 0 (painted) or 1 (checkered)
inline constexpr int Ring = Flag + 2;         ///< Ring + axis
/// A box whose top is a grid of quads: wide ground, fogged per vertex.
inline constexpr int Ground = Ring + 3;
inline constexpr int count = Ground + 1;
}  // namespace mesh_id

/// Which mesh draws a shape: its kind, its style (`variant`, wrapped into the
/// kind's range) and, for saws and rings, the axis of its thinnest extent.
int mesh_for(MeshShape::Kind kind, int variant, Vec3 size);

/// Builds mesh `id` (0 .. mesh_id::count - 1) in the unit box -0.5..0.5.
MeshData build_shape_mesh(int id);

/// Builds the car of body style 0..8 (see the table in shape_meshes.cpp).
MeshData build_car_mesh(int style);

}  // namespace bl
