#include "platform/shapes/shape_meshes.h"

#include <algorithm>
#include <cmath>

namespace bl {

namespace {
int wrap(int v, int n) { return ((v % n) + n) % n; }

int thinnest_axis(Vec3 s) {
    float x = std::fabs(s.x), y = std::fabs(s.y), z = std::fabs(s.z);
    if (x < y && x < z) return 0;
    if (y < z) return 1;
    return 2;
}

constexpr PartColor kPaint{255, 255, 255, 255};
constexpr PartColor kDark{40, 42, 48, 0};
constexpr PartColor kWhite{245, 245, 245, 0};
constexpr PartColor kPole{200, 200, 205, 0};

MeshData flag(int style) {
    MeshBuilder b;
    if (style == 0) {
        // A banner across the top of a gate, from the pole's place to the far
        // end: what it hangs from stands there on its own.
        constexpr PartColor kBanner{255, 255, 255, 0, glow::printed};
        b.box({-0.45f, 0.22f, -0.06f}, {0.5f, 0.46f, 0.06f}, kBanner);
        return std::move(b).take();
    }
    b.cylinder({-0.45f, 0, 0}, 1, 0.04f, 0.5f, 8, kPole, kPole);
    const float x0 = -0.41f, x1 = 0.5f, y0 = 0.05f, y1 = 0.5f, hz = 0.02f;
    // A chequered cloth: 6 x 4 squares, each its own colour.
    const int cols = 6, rows = 4;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j) {
            float a = x0 + (x1 - x0) * static_cast<float>(i) / cols;
            float c = x0 + (x1 - x0) * static_cast<float>(i + 1) / cols;
            float d = y0 + (y1 - y0) * static_cast<float>(j) / rows;
            float e = y0 + (y1 - y0) * static_cast<float>(j + 1) / rows;
            b.box({a, d, -hz}, {c, e, hz}, (i + j) % 2 ? kDark : kWhite);
        }
    return std::move(b).take();
}

MeshData wheel() {
    MeshBuilder b;
    constexpr PartColor kTyre{30, 30, 32, 0};
    constexpr PartColor kRim{120, 122, 128, 0};
    constexpr PartColor kSpoke{222, 224, 230, 0};
    b.cylinder({0, 0, 0}, 0, 0.5f, 0.46f, 16, kTyre, kTyre);
    b.cylinder({0, 0, 0}, 0, 0.32f, 0.48f, 12, kRim, kRim);
    // Five spokes on each face: a turning wheel shows it.
    for (float side : {-1.0f, 1.0f})
        for (int k = 0; k < 5; ++k) {
            const float a = 2 * 3.14159265f * static_cast<float>(k) / 5;
            const Vec3 dir{0, std::cos(a), std::sin(a)}, across{0, -std::sin(a), std::cos(a)};
            const Vec3 face{side * 0.5f, 0, 0}, p0 = dir * 0.06f, p1 = dir * 0.3f, w = across * 0.045f;
            b.quad(face + p0 - w, face + p1 - w, face + p1 + w, face + p0 + w, {side, 0, 0}, kSpoke);
        }
    b.cylinder({0, 0, 0}, 0, 0.08f, 0.5f, 8, kSpoke, kSpoke);
    return std::move(b).take();
}
}  // namespace

int mesh_for(MeshShape::Kind kind, int variant, Vec3 size) {
    switch (kind) {
        case MeshShape::Kind::Box:
        case MeshShape::Kind::Water: return mesh_id::Box;
        case MeshShape::Kind::Wedge: return mesh_id::Wedge;
        case MeshShape::Kind::Cylinder: return mesh_id::Cylinder;
        case MeshShape::Kind::Sphere: return mesh_id::Sphere;
        case MeshShape::Kind::Car: return mesh_id::Car + wrap(variant, mesh_id::car_styles);
        case MeshShape::Kind::Saw: return mesh_id::Saw + thinnest_axis(size);
        case MeshShape::Kind::Flag: return mesh_id::Flag + wrap(variant, 2);
        case MeshShape::Kind::Ring: return mesh_id::Ring + thinnest_axis(size);
    }
    return mesh_id::Box;
}

MeshData build_shape_mesh(int id) {
    MeshBuilder b;
    if (id == mesh_id::Wedge) {
        // A ramp rising toward +z: drive forward to climb it.
        b.prism_x({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, -0.5f, 0.5f, kPaint);
    } else if (id == mesh_id::Cylinder) {
        b.cylinder({0, 0, 0}, 1, 0.5f, 0.5f, 28, kPaint, kPaint);
    } else if (id == mesh_id::Sphere) {
        b.sphere({0, 0, 0}, 0.5f, 14, 9, kPaint);
    } else if (id >= mesh_id::Car && id < mesh_id::Car + mesh_id::car_styles) {
        return build_car_mesh(id - mesh_id::Car);
    } else if (id >= mesh_id::Saw && id < mesh_id::Saw + 3) {
        // A steel blade with bright teeth round a hub in the saw's own colour.
        constexpr PartColor kSteel{190, 194, 204, 0};
        b.saw_z({0, 0, 0}, 0.5f, 0.09f, 16, 0.45f, kSteel);
        b.cylinder({0, 0, 0}, 2, 0.22f, 0.5f, 14, kPaint, kPaint);
        return turn_to_axis(std::move(b).take(), id - mesh_id::Saw);
    } else if (id >= mesh_id::Flag && id < mesh_id::Flag + 2) {
        return flag(id - mesh_id::Flag);
    } else if (id >= mesh_id::Ring && id < mesh_id::Ring + 3) {
        // The tube fills the thin extent: a unit-deep ring is scaled by the size.
        b.torus_z({0, 0, 0}, 0.4f, 0.1f, 24, 8, kPaint);
        MeshData m = std::move(b).take();
        for (auto& v : m.vertices) {  // tube depth 0.2 -> the full unit extent
            v.pz *= 5;
            Vec3 n = Vec3{v.nx, v.ny, v.nz / 5}.normalized();
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        }
        return turn_to_axis(std::move(m), id - mesh_id::Ring);
    } else if (id == mesh_id::Tile) {
        b.grid_y({-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 2, kPaint);
    } else if (id == mesh_id::Wheel) {
        return wheel();
    } else {  // the box, and what draws as one
        b.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPaint);
    }
    return std::move(b).take();
}

}  // namespace bl
