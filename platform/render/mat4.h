#pragma once

#include <array>

#include "platform/engine/math.h"

namespace bl {

/// A 4 x 4 matrix in column-major order, as OpenGL reads it. Transforms map
/// world metres to clip space; the world is y-up and z-forward (left-handed),
/// so the view looks down +z.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }

    Mat4 operator*(const Mat4& o) const;
    /// The point `p` transformed, divided by w.
    Vec3 transform_point(Vec3 p) const;

    /// A perspective projection; `fov_y_deg` the vertical field of view in
    /// degrees, depth mapped to -1..1 between `near_m` and `far_m` metres.
    static Mat4 perspective(float fov_y_deg, float aspect, float near_m, float far_m);
    /// The view of a camera at `eye` with rotation `rot` (its forward is the
    /// rotated +z, its up the rotated +y).
    static Mat4 view(Vec3 eye, Quat rot);
};

}  // namespace bl
