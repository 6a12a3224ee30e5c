/*
 * Turns simple solids into one list of vertices and one of 16-bit indices, both held in mesh_. The
 * shape methods work out corners and normals, append the corners through vertex() and join them
 * through triangle(), which settles the winding, so a shape has to supply just an outward
 * direction. polygon() gives a flat face vertices of its own, which keeps its edges sharp; curved
 * surfaces add vertices with smooth normals directly. Successive calls append to the same mesh,
 * and turn_to_axis() works on a finished one.
 */
#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bl {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// The cases are cyclic shifts of one another, which keeps (u, v, along) right-handed. For axis 1,
// u = 1 gives (0, 0, 1) and v = 1 gives (1, 0, 0), whose cross product is (0, 1, 0), the axis
// itself.
Vec3 on_axis(int axis, float along, float u, float v) {
    // (u, v) span the plane across the axis, in a right-handed order with it.
    switch (axis) {
        case 0: return {along, u, v};
        case 1: return {v, along, u};
        default: return {u, v, along};
    }
}

/// The mean of a side profile's (z, y) points.
std::pair<float, float> profile_centre(const std::vector<std::pair<float, float>>& zy) {
    // The mean of the corners lies inside a convex profile, so prism_x and hull_x can tell outward
    // from inward by it. The profile must not be empty, as its size is the divisor.
    float cz = 0, cy = 0;
    for (auto [z, y] : zy) {
        cz += z;
        cy += y;
    }
    const auto n = static_cast<float>(zy.size());
    return {cz / n, cy / n};
}
}  // namespace

// Returns the index of the vertex just added. Indices are 16 bits wide, so a mesh has to stay
// within 65536 vertices.
std::uint16_t MeshBuilder::vertex(Vec3 p, Vec3 n, PartColor c) {
    mesh_.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.paint, c.glow, 0, 0, 0});
    return static_cast<std::uint16_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, Vec3 outward) {
    auto pos = [&](std::uint16_t i) {
        const MeshVertex& v = mesh_.vertices[i];
        return Vec3{v.px, v.py, v.pz};
    };
    // If the cross product points against `outward`, swapping b and c turns the face round. For a
    // = (0, 0, 0), b = (1, 0, 0), c = (0, 0, 1) it is (0, -1, 0), so with `outward` up the indices
    // go in as a, c, b.
    Vec3 n = cross(pos(b) - pos(a), pos(c) - pos(a));
    if (dot(n, outward) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void MeshBuilder::polygon(const std::vector<Vec3>& points, Vec3 normal, PartColor c) {
    if (points.size() < 3) return;
    Vec3 n = normal.normalized();
    std::uint16_t first = vertex(points[0], n, c);
    std::uint16_t prev = vertex(points[1], n, c);
    // Fans out from the first point: n points give n - 2 triangles, so a pentagon gives three. A
    // fan covers the face exactly only when the outline is convex.
    for (std::size_t i = 2; i < points.size(); ++i) {
        std::uint16_t cur = vertex(points[i], n, c);
        triangle(first, prev, cur, n);
        prev = cur;
    }
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, PartColor col) {
    polygon({a, b, c, d}, normal, col);
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, const PartColor (&corners)[4]) {
    const Vec3 n = normal.normalized();
    const std::uint16_t i0 = vertex(a, n, corners[0]), i1 = vertex(b, n, corners[1]),
                        i2 = vertex(c, n, corners[2]), i3 = vertex(d, n, corners[3]);
    triangle(i0, i1, i2, n);
    triangle(i0, i2, i3, n);
}

void MeshBuilder::box(Vec3 lo, Vec3 hi, PartColor c) {
    Vec3 p[8];
    // Bit 0 of the index picks hi.x, bit 1 hi.y and bit 2 hi.z, so p[5] is (hi.x, lo.y, hi.z).
    // Each quad below takes the four corners that agree in one bit, in order round the edge.
    for (int i = 0; i < 8; ++i) p[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    quad(p[0], p[2], p[6], p[4], {-1, 0, 0}, c);
    quad(p[1], p[3], p[7], p[5], {1, 0, 0}, c);
    quad(p[0], p[1], p[5], p[4], {0, -1, 0}, c);
    quad(p[2], p[3], p[7], p[6], {0, 1, 0}, c);
    quad(p[0], p[1], p[3], p[2], {0, 0, -1}, c);
    quad(p[4], p[5], p[7], p[6], {0, 0, 1}, c);
}

void MeshBuilder::grid_y(Vec3 lo, Vec3 hi, int cells, PartColor c) {
    const int n = cells < 1 ? 1 : cells;
    const std::uint16_t first = static_cast<std::uint16_t>(mesh_.vertices.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = lo.x + (hi.x - lo.x) * static_cast<float>(i) / static_cast<float>(n);
            const float z = lo.z + (hi.z - lo.z) * static_cast<float>(j) / static_cast<float>(n);
            vertex({x, lo.y, z}, {0, 1, 0}, c);
        }
    // A row holds n + 1 vertices, so with n = 2 the corner (1, 2) is first + 7.
    auto at = [&](int i, int j) { return static_cast<std::uint16_t>(first + j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), {0, 1, 0});
            triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), {0, 1, 0});
        }
}

void MeshBuilder::prism_x(const std::vector<std::pair<float, float>>& zy, float x0, float x1, PartColor c) {
    if (zy.size() < 3) return;
    std::vector<Vec3> left, right;
    for (auto [z, y] : zy) {
        left.push_back({x0, y, z});
        right.push_back({x1, y, z});
    }
    polygon(left, {-1, 0, 0}, c);
    polygon(right, {1, 0, 0}, c);
    // The centre of the profile tells which way each edge faces.
    const auto [cz, cy] = profile_centre(zy);
    for (std::size_t i = 0; i < zy.size(); ++i) {
        auto [z0, y0] = zy[i];
        auto [z1, y1] = zy[(i + 1) % zy.size()];
        float ez = z1 - z0, ey = y1 - y0;
        Vec3 n{0, -ez, ey};  // perpendicular to the edge in the z-y plane
        Vec3 mid{0, (y0 + y1) * 0.5f - cy, (z0 + z1) * 0.5f - cz};
        // n may point either way, so it is compared with the direction from the centre to the
        // edge's middle. A top edge from z = -1 to z = 1 gives n = (0, -2, 0) while mid points up,
        // so n becomes (0, 2, 0).
        if (dot(n, mid) < 0) n = -n;
        // Two equal neighbouring points make an edge without length, which has no face to add.
        if (n.length() == 0) continue;
        quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z1}, {x0, y1, z1}, n, c);
    }
}

void MeshBuilder::hull_x(const std::vector<std::pair<float, float>>& zy, float half_bottom, float half_top,
                         PartColor c) {
    if (zy.size() < 3) return;
    float lo = zy[0].second, hi = zy[0].second;
    for (auto [z, y] : zy) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    // Half the width at height y. From 1 at the bottom to 0.8 at the top it gives 0.9 halfway up;
    // a profile without height uses half_bottom and avoids a division by zero.
    auto half = [&](float y) {
        return hi > lo ? half_bottom + (half_top - half_bottom) * (y - lo) / (hi - lo) : half_bottom;
    };
    std::vector<Vec3> left, right;
    for (auto [z, y] : zy) {
        left.push_back({-half(y), y, z});
        right.push_back({half(y), y, z});
    }
    // The sides lean with the taper: their normals tilt up (or down) by it.
    const float lean = hi > lo ? (half_bottom - half_top) / (hi - lo) : 0;
    // With a taper from 1 to 0.8 over a height of 0.5, lean is 0.4, which makes the normal (1,
    // 0.4) square to the side's slope (-0.2, 0.5).
    polygon(left, Vec3{-1, lean, 0}.normalized(), c);
    polygon(right, Vec3{1, lean, 0}.normalized(), c);
    const auto [cz, cy] = profile_centre(zy);
    for (std::size_t i = 0; i < zy.size(); ++i) {
        auto [z0, y0] = zy[i];
        auto [z1, y1] = zy[(i + 1) % zy.size()];
        Vec3 a{-half(y0), y0, z0}, b{half(y0), y0, z0}, d{half(y1), y1, z1}, e{-half(y1), y1, z1};
        Vec3 n = cross(b - a, e - a);
        // Where half(y0) is 0, a and b coincide and the first product vanishes, so the normal is
        // taken at corner e instead. Its sign is settled by the mid test; if both products vanish,
        // the face is skipped.
        if (n.length() < 1e-9f) n = cross(d - e, a - e);
        Vec3 mid{0, (y0 + y1) * 0.5f - cy, (z0 + z1) * 0.5f - cz};
        if (dot(n, mid) < 0) n = -n;
        if (n.length() < 1e-9f) continue;
        quad(a, b, d, e, n, c);
    }
}

void MeshBuilder::cylinder(Vec3 centre, int axis, float radius, float half_length, int segments,
                           PartColor side, PartColor cap) {
    std::vector<Vec3> top, bottom;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        Vec3 n0 = on_axis(axis, 0, std::cos(a0), std::sin(a0));
        Vec3 n1 = on_axis(axis, 0, std::cos(a1), std::sin(a1));
        Vec3 b0 = centre + on_axis(axis, -half_length, radius * std::cos(a0), radius * std::sin(a0));
        Vec3 t0 = centre + on_axis(axis, half_length, radius * std::cos(a0), radius * std::sin(a0));
        Vec3 b1 = centre + on_axis(axis, -half_length, radius * std::cos(a1), radius * std::sin(a1));
        Vec3 t1 = centre + on_axis(axis, half_length, radius * std::cos(a1), radius * std::sin(a1));
        // A segment has its own four vertices, but the normals on either side of a shared edge
        // point the same way, so the side shades smoothly.
        std::uint16_t i0 = vertex(b0, n0, side), i1 = vertex(t0, n0, side);
        std::uint16_t i2 = vertex(t1, n1, side), i3 = vertex(b1, n1, side);
        Vec3 out = (n0 + n1) * 0.5f;
        triangle(i0, i1, i2, out);
        triangle(i0, i2, i3, out);
        top.push_back(t0);
        bottom.push_back(b0);
    }
    // The caps take separate vertices with flat normals, so the rim stays sharp. Eight segments
    // make 32 side and 16 cap vertices.
    polygon(top, on_axis(axis, 1, 0, 0), cap);
    polygon(bottom, on_axis(axis, -1, 0, 0), cap);
}

void MeshBuilder::sphere(Vec3 centre, float radius, int slices, int stacks, PartColor c) {
    // The unit direction of grid point (i, j): j runs from the +y pole to the -y pole, i round the
    // y axis. It serves as the normal and, scaled by the radius, as the position.
    auto at = [&](int i, int j) {
        float th = kPi * static_cast<float>(j) / static_cast<float>(stacks);
        float ph = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
        return Vec3{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
    };
    std::uint16_t base = static_cast<std::uint16_t>(mesh_.vertices.size());
    for (int j = 0; j <= stacks; ++j)
        for (int i = 0; i <= slices; ++i) {
            Vec3 n = at(i, j);
            vertex(centre + n * radius, n, c);
        }
    auto idx = [&](int i, int j) { return static_cast<std::uint16_t>(base + j * (slices + 1) + i); };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            Vec3 out = at(i, j) + at(i + 1, j + 1);
            // At a pole a whole row falls on one point, so the triangle with an edge on that row
            // would have no area and is left out. With 8 slices and 6 stacks, 80 triangles remain
            // of 96.
            if (j > 0) triangle(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), out);
            if (j < stacks - 1) triangle(idx(i, j), idx(i + 1, j + 1), idx(i, j + 1), out);
        }
}

void MeshBuilder::torus_z(Vec3 centre, float major, float minor, int segments, int sides, PartColor c) {
    std::uint16_t base = static_cast<std::uint16_t>(mesh_.vertices.size());
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 ring{std::cos(a), std::sin(a), 0};
        for (int j = 0; j <= sides; ++j) {
            float b = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
            // n starts from the tube's middle line, so b = 0 faces away from the torus axis and b
            // = pi towards it.
            Vec3 n = ring * std::cos(b) + Vec3{0, 0, std::sin(b)};
            vertex(centre + ring * major + n * minor, n, c);
        }
    }
    auto idx = [&](int i, int j) { return static_cast<std::uint16_t>(base + i * (sides + 1) + j); };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const MeshVertex& v = mesh_.vertices[idx(i, j)];
            Vec3 out{v.nx, v.ny, v.nz};
            triangle(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), out);
            triangle(idx(i, j), idx(i + 1, j + 1), idx(i, j + 1), out);
        }
}

void MeshBuilder::saw_z(Vec3 centre, float radius, float tooth, int teeth, float half_thick, PartColor c) {
    // Each tooth: a ramp from the root circle out to the tip and straight back.
    std::vector<Vec3> rim;
    for (int i = 0; i < teeth; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(teeth);
        // The ramp takes 85% of a tooth's share of the circle. With 10 teeth the root is at 0
        // degrees, the tip at 30.6 and the next root at 36.
        float a1 = 2 * kPi * (static_cast<float>(i) + 0.85f) / static_cast<float>(teeth);
        float r0 = radius - tooth;
        rim.push_back({r0 * std::cos(a0), r0 * std::sin(a0), 0});
        rim.push_back({radius * std::cos(a1), radius * std::sin(a1), 0});
    }
    std::vector<Vec3> front, back;
    for (auto p : rim) {
        front.push_back(centre + p + Vec3{0, 0, -half_thick});
        back.push_back(centre + p + Vec3{0, 0, half_thick});
    }
    // The rim is not convex, so fan the faces from the centre.
    Vec3 cf = centre + Vec3{0, 0, -half_thick}, cb = centre + Vec3{0, 0, half_thick};
    for (std::size_t i = 0; i < rim.size(); ++i) {
        std::size_t k = (i + 1) % rim.size();
        polygon({cf, front[i], front[k]}, {0, 0, -1}, c);
        polygon({cb, back[i], back[k]}, {0, 0, 1}, c);
        Vec3 e = rim[k] - rim[i];
        Vec3 n{e.y, -e.x, 0};
        // rim is relative to the origin, with the centre added only in front and back, so mid
        // points away from the axis and shows which way the edge faces.
        Vec3 mid = (rim[i] + rim[k]) * 0.5f;
        if (dot(n, mid) < 0) n = -n;
        quad(front[i], front[k], back[k], back[i], n, c);
    }
}

MeshData turn_to_axis(MeshData mesh, int axis) {
    if (axis == 2) return mesh;
    for (auto& v : mesh.vertices) {
        auto turn = [axis](float& x, float& y, float& z) {
            // The old values are copied because x, y and z are overwritten in place. Both turns
            // are rotations, not mirrorings, so the index order still faces outward.
            float ox = x, oy = y, oz = z;
            if (axis == 0) {  // a quarter turn about y: z goes to x
                x = oz;
                y = oy;
                z = -ox;
            } else {  // a quarter turn about x: z goes to y
                x = ox;
                y = oz;
                z = -oy;
            }
        };
        turn(v.px, v.py, v.pz);
        turn(v.nx, v.ny, v.nz);
    }
    return mesh;
}

}  // namespace bl
