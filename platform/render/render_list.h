#pragma once

#include <array>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/mat4.h"
#include "platform/render/shape_meshes.h"

namespace bl {

class SceneObject;
struct ClassInfo;

/// One shape to draw, laid out as the instance attributes of the shape shader.
struct DrawInstance {
    float pos[4];    ///< world position of the shape's centre (metres); w: 1 for a ground pattern
    float rot[4];    ///< world rotation quaternion (x, y, z, w)
    float scale[4];  ///< full extents (metres); w unused
    float color[4];  ///< RGBA 0..1
};

/// The shapes of one frame, bucketed by mesh so each mesh is one instanced
/// draw. The buckets keep their capacity from frame to frame.
class RenderList {
public:
    RenderList();

    /// Collects every live MeshShape on an active object from `objects`
    /// (`shape_class` is MeshShape's class), leaving out shapes wholly outside
    /// the frustum of `view_proj` or farther than `max_distance` metres from `eye`.
    void collect(const std::vector<SceneObject*>& objects, const ClassInfo& shape_class,
                 const Mat4& view_proj, Vec3 eye, float max_distance);

    /// Opaque instances of mesh `id`.
    const std::vector<DrawInstance>& opaque(int id) const { return opaque_[static_cast<std::size_t>(id)]; }
    /// Opaque ground boxes (wide and flat), drawn after the rest so that what
    /// stands on them hides their pixels early.
    const std::vector<DrawInstance>& ground() const { return ground_; }
    /// Translucent instances (alpha below 1), farthest first, with their meshes.
    struct Translucent {
        int mesh;
        float distance;
        DrawInstance instance;
    };
    const std::vector<Translucent>& translucent() const { return translucent_; }
    std::size_t total() const;
    std::size_t culled() const { return culled_; }

private:
    std::array<std::vector<DrawInstance>, mesh_id::count> opaque_;
    std::vector<DrawInstance> ground_;
    std::vector<Translucent> translucent_;
    std::size_t culled_ = 0;
};

}  // namespace bl
