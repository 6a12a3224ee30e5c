#pragma once

// Conversions between the engine's math and Bullet's. Both speak the same
// numbers (y up, z forward, quaternions x, y, z, w), so they copy one to one.
// For sources of the platform layer only: it pulls in Bullet's headers.

#include <LinearMath/btTransform.h>

#include "platform/engine/math.h"

namespace bl {

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform to_bt(Vec3 p, Quat q) { return btTransform(to_bt(q.normalized()), to_bt(p)); }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat from_bt(const btQuaternion& q) { return Quat{q.x(), q.y(), q.z(), q.w()}.normalized(); }

}  // namespace bl
