#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace bl {

/// One vertex of a procedural mesh. Positions are in the shape's unit frame
/// (the mesh fits the box -0.5..0.5 and is scaled by the shape's size).
struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    /// Base colour, 0..255, and how much of the shape's own colour replaces it
    /// (255: painted in the shape's colour; 0: keeps the base, say glass or tyres).
    std::uint8_t r, g, b, paint;
    /// Light of its own: 0 none, else one of the `glow` kinds below.
    std::uint8_t glow, pad0, pad1, pad2;
};

/// Parts of a mesh that a front end lights or prints apart from the rest:
/// lamps always lit, brake lamps lit while the car brakes (dim otherwise), a
/// bright trim, and cloth that carries a printed picture (a banner).
namespace glow {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t lamp = 1;
inline constexpr std::uint8_t brake = 2;
inline constexpr std::uint8_t bright = 3;
inline constexpr std::uint8_t printed = 4;
}  // namespace glow

/// A mesh as plain data: triangles with outward faces, ready for a vertex buffer.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};

/// A colour of a mesh part: base RGB and the paint factor of MeshVertex.
struct PartColor {
    std::uint8_t r = 255, g = 255, b = 255, paint = 255;
    std::uint8_t glow = glow::none;
};

/// Builds low-poly meshes out of flat-shaded primitives. Every face is wound
/// so that its outward normal is cross(b - a, c - a).
class MeshBuilder {
public:
    /// A flat polygon (convex, in order around its edge) facing `normal`.
    void polygon(const std::vector<Vec3>& points, Vec3 normal, PartColor c);
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, PartColor col);
    /// A quad whose corners have colours of their own, blended across it.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, const PartColor (&corners)[4]);
    void box(Vec3 lo, Vec3 hi, PartColor c);
    /// A flat square at height lo.y facing up, from lo to hi in x and z, as a
    /// `cells` x `cells` grid sharing its vertices.
    void grid_y(Vec3 lo, Vec3 hi, int cells, PartColor c);
    /// A convex side profile (z, y pairs, in order) extruded across x from x0 to x1.
    void prism_x(const std::vector<std::pair<float, float>>& profile_zy, float x0, float x1, PartColor c);
    /// A convex side profile extruded symmetrically about x = 0, `half_bottom`
    /// wide at its lowest point and narrowing (or widening) linearly to
    /// `half_top` at its highest: a car's body or glasshouse.
    void hull_x(const std::vector<std::pair<float, float>>& profile_zy, float half_bottom, float half_top,
                PartColor c);
    /// A cylinder along the axis 0 (x), 1 (y) or 2 (z); smooth sides, flat caps.
    void cylinder(Vec3 centre, int axis, float radius, float half_length, int segments, PartColor side,
                  PartColor cap);
    /// A sphere from latitude bands, smooth normals.
    void sphere(Vec3 centre, float radius, int slices, int stacks, PartColor c);
    /// A torus around the z axis: `major` radius of the ring, `minor` of its tube.
    void torus_z(Vec3 centre, float major, float minor, int segments, int sides, PartColor c);
    /// A flat disc with `teeth` saw teeth around the z axis, `half_thick` deep.
    void saw_z(Vec3 centre, float radius, float tooth, int teeth, float half_thick, PartColor c);

    MeshData take() && { return std::move(mesh_); }
    const MeshData& peek() const { return mesh_; }

private:
    std::uint16_t vertex(Vec3 p, Vec3 n, PartColor c);
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, Vec3 outward);
    MeshData mesh_;
};

/// The mesh with its axes permuted so that what lay along z lies along `axis`
/// (0 x, 1 y, 2 z); windings stay outward.
MeshData turn_to_axis(MeshData mesh, int axis);

}  // namespace bl
