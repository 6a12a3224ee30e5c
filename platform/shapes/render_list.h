#pragma once

#include <array>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/mat4.h"
#include "platform/shapes/shape_meshes.h"

namespace bl {

class SceneObject;
struct ClassInfo;

/// One shape to draw, laid out as the instance attributes of the shape shaders.
struct DrawInstance {
    float pos[4];    ///< world position of the shape's centre (metres); w unused
    float rot[4];    ///< world rotation quaternion (x, y, z, w)
    float scale[4];  ///< full extents (metres); w unused
    float color[4];  ///< RGBA 0..1
    /// What the shaders of a surface need besides: for road pieces, the
    /// tangent of half the mitre, the metres of road before the piece and 1
    /// for a raised road; for a car body, 1 while it brakes.
    float extra[4];
};

/// What to collect, and how the picture is laid out.
struct CollectOptions {
    float max_distance = 700;  ///< metres from the eye; beyond, nothing is drawn
    float ground_tile = 24;    ///< metres: the ground is drawn as square tiles this wide
    /// Shadows are cast by what stands within this many metres of `focus` (0:
    /// no shadows), away from `sun` (towards the sun), onto what it stands over.
    float shadow_radius = 0;
    Vec3 focus;
    Vec3 sun{0, 1, 0};
};

/// The shapes of one frame, bucketed by how they are drawn (each bucket by
/// mesh, so that each mesh is one instanced draw). The buckets keep their
/// capacity from frame to frame.
class RenderList {
public:
    RenderList();

    /// Collects every live MeshShape on an active object from `objects`
    /// (`shape_class` is MeshShape's class), leaving out shapes wholly outside
    /// the frustum of `view_proj` or farther than the options' distance from `eye`.
    void collect(const std::vector<SceneObject*>& objects, const ClassInfo& shape_class,
                 const Mat4& view_proj, Vec3 eye, const CollectOptions& options = {});

    /// Opaque painted instances of mesh `id`: cars, their wheels, props, and
    /// the posts and piers of raised roads.
    const std::vector<DrawInstance>& opaque(int id) const { return opaque_[static_cast<std::size_t>(id)]; }
    /// Opaque instances of mesh `id` painted with warning stripes.
    const std::vector<DrawInstance>& hazard(int id) const { return hazard_[static_cast<std::size_t>(id)]; }
    /// Instances of mesh `id` lit from within.
    const std::vector<DrawInstance>& glow(int id) const { return glow_[static_cast<std::size_t>(id)]; }
    /// Road pieces (box meshes), nearest first.
    const std::vector<DrawInstance>& roads() const { return roads_; }
    /// Ground tiles (mesh_id::Tile at the top of the ground).
    const std::vector<DrawInstance>& ground() const { return ground_; }
    /// Soft shadows (mesh_id::Tile), each lying on what its caster stands
    /// over: a car, a prop, a pillar or a banner. Their colour's alpha is
    /// how dark the middle is; `extra` clips one to the surface it lies on:
    /// the surface's right axis (x, z), where its middle lies along that axis,
    /// and its half width.
    const std::vector<DrawInstance>& shadows() const { return shadows_; }
    /// Tiles of the drops' surfaces (mesh_id::Tile).
    const std::vector<DrawInstance>& voids() const { return voids_; }
    /// Water surfaces (mesh_id::Tile at the top of the water), farthest first.
    const std::vector<DrawInstance>& water() const { return water_; }
    /// Translucent instances (alpha below 1), farthest first, with their meshes.
    struct Translucent {
        int mesh;
        float distance;
        DrawInstance instance;
    };
    const std::vector<Translucent>& translucent() const { return translucent_; }
    /// Car bodies drawn this frame: where they stand, for effects and shadows.
    struct CarSeen {
        Vec3 position;
        Quat rotation;
        Vec3 size;
    };
    const std::vector<CarSeen>& cars() const { return cars_; }
    /// Places that an effect answers when a car enters them: water, gates to
    /// drive through (checkpoints glow) and finish gates, as boxes in the world.
    struct Zone {
        enum class Kind { Water, Gate, Finish };
        Kind kind;
        const SceneObject* object;
        Vec3 centre;
        Quat rotation;
        Vec3 half;  ///< half extents
        /// Whether `p` lies inside, with `margin` metres to spare on every side.
        bool holds(Vec3 p, float margin = 0) const;
    };
    const std::vector<Zone>& zones() const { return zones_; }
    /// How far round the eye, and how far below it at most, ground must lie for
    /// `ground_round_eye`: then all that is seen more than 10 degrees below the
    /// horizon is ground.
    static constexpr float kGroundReach = 60, kGroundEyeHeight = 10;
    bool ground_round_eye() const { return ground_round_eye_; }
    std::size_t total() const;
    std::size_t culled() const { return culled_; }

private:
    using Buckets = std::array<std::vector<DrawInstance>, mesh_id::count>;
    void add_ground(const DrawInstance& box, std::vector<DrawInstance>& out, float tile);
    void add_bridge(const DrawInstance& road);
    void add_car(const SceneObject& o, const DrawInstance& body, int style);
    bool visible(Vec3 centre, float radius) const;
    void cast_shadows();

    Buckets opaque_, hazard_, glow_;
    std::vector<DrawInstance> roads_, ground_, voids_, water_, shadows_;
    std::vector<Translucent> translucent_;
    std::vector<CarSeen> cars_;
    std::vector<Zone> zones_;
    // What may cast a shadow and what it may fall on, as boxes.
    std::vector<DrawInstance> casters_, receivers_;
    std::size_t culled_ = 0;
    bool ground_round_eye_ = false;
    // Of the frame being collected.
    std::array<std::array<float, 4>, 6> planes_{};
    Vec3 eye_;
    CollectOptions options_;
};

/// The rotation about the vertical axis that turns +x to `x_axis` as nearly as
/// a turn about the vertical can (the heading of a tilted or spinning thing).
Quat heading_of(Vec3 x_axis);

}  // namespace bl
