/*
 * Does the matrix arithmetic that takes world points to clip space: a view matrix, a perspective
 * matrix and their product.
 */
#include "platform/render/mat4.h"

#include <cmath>
#include <numbers>

namespace bl {

// The right-hand matrix acts on a point first, so world to clip space is projection * view.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec3 Mat4::transform_point(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    if (w == 0) w = 1e-20f;
    return {x / w, y / w, z / w};
}

Mat4 Mat4::perspective(float fov_y_deg, float aspect, float near_m, float far_m) {
    float f = 1.0f / std::tan(fov_y_deg * 0.5f * std::numbers::pi_v<float> / 180.0f);
    Mat4 r;
    r.m.fill(0);
    r.at(0, 0) = f / (aspect > 0 ? aspect : 1);
    r.at(1, 1) = f;
    // The camera looks down +z: view-space z grows away from the eye.
    r.at(2, 2) = (far_m + near_m) / (far_m - near_m);
    r.at(2, 3) = -2 * far_m * near_m / (far_m - near_m);
    // Puts view-space z into w, so the later division shrinks distant things.
    r.at(3, 2) = 1;
    return r;
}

Mat4 Mat4::view(Vec3 eye, Quat rot) {
    // The inverse of the camera pose: rotate the world by the conjugate, after
    // moving the eye to the origin.
    Quat inv = rot.normalized().conjugate();
    Vec3 ax = inv.rotate(Vec3::right());
    Vec3 ay = inv.rotate(Vec3::up());
    Vec3 az = inv.rotate(Vec3::forward());
    Mat4 r;
    // The rotated axes form the columns.
    r.at(0, 0) = ax.x;
    r.at(0, 1) = ay.x;
    r.at(0, 2) = az.x;
    r.at(1, 0) = ax.y;
    r.at(1, 1) = ay.y;
    r.at(1, 2) = az.y;
    r.at(2, 0) = ax.z;
    r.at(2, 1) = ay.z;
    r.at(2, 2) = az.z;
    Vec3 t = inv.rotate(-eye);
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

}  // namespace bl
