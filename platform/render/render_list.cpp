/*
 * Turns the live scene objects into lists of draw instances for one camera. Each collect call
 * empties the lists, derives the clip planes from the view-projection matrix, then tests every
 * visible shape against them and the distance limit. Survivors go to the ground list, to a bucket
 * per mesh, or to a translucent list that is sorted last, once all distances are known.
 */
#include "platform/render/render_list.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/render/mesh_shape.h"

namespace bl {

namespace {
struct Plane {
    float a, b, c, d;
};

// The six clip planes of a view-projection matrix, normalised so that the
// signed distance of a point is in metres.
std::array<Plane, 6> frustum(const Mat4& m) {
    std::array<Plane, 6> p{};
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            // Clip space keeps -w <= x, y, z <= w, so each plane is the matrix's row 3 plus or
            // minus row i. For i = 0 the plus sign gives w + x >= 0, stored at index 0, and the
            // minus sign w - x >= 0 at index 1; inside is positive.
            float sign = s == 0 ? 1.0f : -1.0f;
            Plane q{m.at(3, 0) + sign * m.at(i, 0), m.at(3, 1) + sign * m.at(i, 1),
                    m.at(3, 2) + sign * m.at(i, 2), m.at(3, 3) + sign * m.at(i, 3)};
            float l = std::sqrt(q.a * q.a + q.b * q.b + q.c * q.c);
            if (l > 0) q = {q.a / l, q.b / l, q.c / l, q.d / l};
            p[static_cast<std::size_t>(i * 2 + s)] = q;
        }
    return p;
}
}  // namespace

RenderList::RenderList() {
    for (auto& b : opaque_) b.reserve(64);
    ground_.reserve(16);
    translucent_.reserve(64);
}

std::size_t RenderList::total() const {
    std::size_t n = translucent_.size() + ground_.size();
    for (auto& b : opaque_) n += b.size();
    return n;
}

void RenderList::collect(const std::vector<SceneObject*>& objects, const ClassInfo& shape_class,
                         const Mat4& view_proj, Vec3 eye, float max_distance) {
    // Clearing keeps the vectors' capacity, so later calls can refill them without allocating
    // again.
    for (auto& b : opaque_) b.clear();
    ground_.clear();
    translucent_.clear();
    culled_ = 0;
    const auto planes = frustum(view_proj);
    for (SceneObject* o : objects) {
        bool checked = false, visible = false;
        for (auto& comp : o->components()) {
            // The exact class match is what makes the static_cast below valid.
            if (&comp->class_info() != &shape_class || !comp->alive()) continue;
            if (!checked) {
                // Looked up once per object, and only when it has a living shape.
                visible = o->active_in_hierarchy();
                checked = true;
            }
            if (!visible) break;
            const auto& s = static_cast<const MeshShape&>(*comp);
            if (s.color.a <= 0.001f) continue;
            Quat rot = o->transform().rotation();
            Vec3 centre = o->transform().position() + rot.rotate(s.offset);
            Vec3 size{std::fabs(s.size.x), std::fabs(s.size.y), std::fabs(s.size.z)};
            // A shape that physics flung to infinity (or NaN) is simply not drawn.
            if (!std::isfinite(centre.x + centre.y + centre.z + size.x + size.y + size.z + rot.x + rot.y +
                               rot.z + rot.w)) {
                // A single infinity or NaN makes the whole sum non-finite, so one test covers all
                // ten numbers.
                ++culled_;
                continue;
            }
            // Half the box's diagonal bounds it under any rotation: a 2 x 1 x 2 box has diagonal 3
            // and radius 1.5.
            float radius = 0.5f * size.length();
            float dist = (centre - eye).length();
            bool out = dist - radius > max_distance;
            for (const Plane& p : planes)
                if (!out && p.a * centre.x + p.b * centre.y + p.c * centre.z + p.d < -radius) out = true;
            if (out) {
                ++culled_;
                continue;
            }
            // Wide flat boxes are ground: the shader lays a faint tile pattern on them.
            bool ground = s.kind == MeshShape::Kind::Box && size.x * size.z > 400 && size.y < size.x;
            // The fourth position component carries the ground flag. A 30 x 1 x 20 box covers 600,
            // over 400, and gets 1.
            DrawInstance d{{centre.x, centre.y, centre.z, ground ? 1.0f : 0.0f},
                           {rot.x, rot.y, rot.z, rot.w},
                           {size.x, size.y, size.z, 0},
                           {s.color.r, s.color.g, s.color.b, s.color.a}};
            int mesh = mesh_for(s.kind, s.variant, size);
            if (s.kind == MeshShape::Kind::Car && s.color.a >= 0.999f) {
                // A soft dark patch under the car keeps it on the road without real shadows;
                // a see-through car (a ghost) casts none.
                Vec3 under =
                    o->transform().position() + rot.rotate(s.offset + Vec3{0, -size.y * 0.5f + 0.03f, 0});
                // The extra 0.01 sorts the patch just ahead of anything at the car's own distance,
                // so it is drawn earlier.
                translucent_.push_back({mesh_id::Cylinder, dist + 0.01f,
                                        DrawInstance{{under.x, under.y, under.z, 0},
                                                     {rot.x, rot.y, rot.z, rot.w},
                                                     {size.x * 1.12f, 0.02f, size.z * 1.04f, 0},
                                                     {0, 0, 0, 0.3f}}});
            }
            if (s.color.a < 0.999f) translucent_.push_back({mesh, dist, d});
            else if (ground) ground_.push_back(d);
            else opaque_[static_cast<std::size_t>(mesh)].push_back(d);
        }
    }
    // Farthest first, so that nearer surfaces blend over those behind them.
    std::sort(translucent_.begin(), translucent_.end(),
              [](const Translucent& a, const Translucent& b) { return a.distance > b.distance; });
}

}  // namespace bl
