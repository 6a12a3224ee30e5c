#pragma once

#include <cmath>
#include <numbers>

namespace bl {

/// A point or direction in world units (metres); y is up, z is forward.
struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        float l = length();
        return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
};

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// A rotation as a unit quaternion (x, y, z, w).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr bool operator==(const Quat&) const = default;

    /// Rotation by `degrees` about `axis` (any length but zero); positive turns
    /// follow the left-handed convention of a y-up, z-forward world: a positive
    /// turn about +y takes +z toward +x.
    static Quat angle_axis(float degrees, Vec3 axis) {
        Vec3 a = axis.normalized();
        float half = degrees * 0.5f * std::numbers::pi_v<float> / 180.0f;
        float s = std::sin(half);
        return {a.x * s, a.y * s, a.z * s, std::cos(half)};
    }
    /// Rotation from Euler angles in degrees, applied z, then x, then y.
    static Quat euler(float x_deg, float y_deg, float z_deg) {
        return angle_axis(y_deg, Vec3::up()) * angle_axis(x_deg, Vec3::right()) *
               angle_axis(z_deg, Vec3::forward());
    }

    constexpr Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }

    Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 0 ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
};

}  // namespace bl
