/*
 * Sorts the shapes of a scene into the instance lists of one frame, by mesh and by surface.
 * collect() drives it: it empties the lists, stores the planes, eye and options that visible() and
 * the helpers read, then filters each shape and files it, with ground, bridges and cars expanding
 * into several instances. Casters and receivers gathered on the way are turned into shadow patches
 * once the objects are done, and sorting for drawing order comes last. The helpers depend on that
 * stored state, so they have no meaning before collect() has set it.
 */
#include "platform/shapes/render_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/scene_object.h"
#include "platform/render/mesh_shape.h"
#include "platform/vehicle/vehicle_controller.h"

namespace bl {

namespace {
using Surface = MeshShape::Surface;
constexpr float kPi = std::numbers::pi_v<float>;

// The six clip planes of a view-projection matrix, normalised so that the
// signed distance of a point is in metres.
std::array<std::array<float, 4>, 6> frustum(const Mat4& m) {
    std::array<std::array<float, 4>, 6> p{};
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float sign = s == 0 ? 1.0f : -1.0f;
            // A point is in view when its clip x, y and z lie within -w..w. Adding row i to the w
            // row gives the plane for the lower bound, subtracting it the upper one, and both are
            // positive on the inside.
            std::array<float, 4> q{m.at(3, 0) + sign * m.at(i, 0), m.at(3, 1) + sign * m.at(i, 1),
                                   m.at(3, 2) + sign * m.at(i, 2), m.at(3, 3) + sign * m.at(i, 3)};
            float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            // The constant term is divided too, which turns the result into metres that visible()
            // can compare with a radius. A plane without a normal is left as it is, since dividing
            // by zero would spread NaN.
            if (l > 0)
                for (float& c : q) c /= l;
            p[static_cast<std::size_t>(i) * 2 + static_cast<std::size_t>(s)] = q;
        }
    return p;
}

// Starts the spare w components and `extra` at zero. Callers fill in `extra` for the surfaces that
// need it and rely on the rest being zero.
DrawInstance instance(Vec3 at, Quat rot, Vec3 size, Color c) {
    return {{at.x, at.y, at.z, 0},
            {rot.x, rot.y, rot.z, rot.w},
            {size.x, size.y, size.z, 0},
            {c.r, c.g, c.b, c.a},
            {0, 0, 0, 0}};
}
Vec3 pos_of(const DrawInstance& d) { return {d.pos[0], d.pos[1], d.pos[2]}; }
Quat rot_of(const DrawInstance& d) { return {d.rot[0], d.rot[1], d.rot[2], d.rot[3]}; }
Vec3 size_of(const DrawInstance& d) { return {d.scale[0], d.scale[1], d.scale[2]}; }

// Raised roads: how deep their sides look, their edge posts and the piers under them.
constexpr float kBridgeDepth = 1.3f;  // metres from the surface to the underside
constexpr float kPostEvery = 6;       // metres between edge posts
constexpr float kPierDrop = 45;       // metres a pier reaches down
constexpr Color kPost{0.93f, 0.93f, 0.9f, 1};
constexpr Color kReflector{0.9f, 0.12f, 0.1f, 1};
constexpr Color kPier{0.55f, 0.56f, 0.58f, 1};
constexpr Color kSawBase{0.95f, 0.75f, 0.1f, 1};
}  // namespace

// Keeps the horizontal direction of an axis and drops its tilt: the result turns +x toward it
// about the vertical. An axis of (0, 0, -1) gives a yaw of 90 degrees. Bridge piers, saw bases and
// shadows use it to stay level under tilted shapes.
Quat heading_of(Vec3 x_axis) {
    const float yaw = std::atan2(-x_axis.z, x_axis.x) * 180.0f / kPi;
    return Quat::angle_axis(yaw, Vec3::up());
}

bool RenderList::Zone::holds(Vec3 p, float margin) const {
    // The conjugate undoes a unit rotation, so in the zone's own frame the test is a plain
    // comparison with the half extents. `margin` widens the box by that many metres on each side,
    // and a negative one shrinks it.
    const Vec3 l = rotation.conjugate().rotate(p - centre);
    return std::fabs(l.x) <= half.x + margin && std::fabs(l.y) <= half.y + margin &&
           std::fabs(l.z) <= half.z + margin;
}

// These sizes are starting capacity, not limits. collect() empties the lists with clear(), which
// keeps their memory, so later frames seldom allocate.
RenderList::RenderList() {
    zones_.reserve(32);
    for (auto* b : {&opaque_, &hazard_, &glow_})
        for (auto& v : *b) v.reserve(16);
    for (auto* v : {&roads_, &voids_, &water_, &shadows_, &casters_, &receivers_}) v->reserve(64);
    opaque_[static_cast<std::size_t>(mesh_id::Box)].reserve(256);
    opaque_[static_cast<std::size_t>(mesh_id::Cylinder)].reserve(64);
    opaque_[static_cast<std::size_t>(mesh_id::Wheel)].reserve(64);
    ground_.reserve(512);
    translucent_.reserve(64);
    cars_.reserve(16);
}

// Counts what is to be drawn. casters_ and receivers_ are working lists for the shadows, and cars_
// and zones_ describe places, so none of them is added.
std::size_t RenderList::total() const {
    std::size_t n = translucent_.size();
    for (auto* v : {&roads_, &ground_, &voids_, &water_, &shadows_}) n += v->size();
    for (auto* b : {&opaque_, &hazard_, &glow_})
        for (auto& v : *b) n += v.size();
    return n;
}

// Tests a bounding sphere and errs toward keeping: with a limit of 200 m, a shape 203 m away with
// radius 5 stays, because its near side is at 198 m. NaN fails both comparisons and would count as
// visible, which is why collect() rejects such shapes first.
bool RenderList::visible(Vec3 c, float radius) const {
    if ((c - eye_).length() - radius > options_.max_distance) return false;
    for (const auto& p : planes_)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
}

void RenderList::add_ground(const DrawInstance& box, std::vector<DrawInstance>& out, float tile) {
    // The top face, cut into tiles: each is culled on its own and fogged at its corners.
    const Vec3 c = pos_of(box), size = size_of(box);
    const Quat r = rot_of(box);
    // Rounding up keeps a tile no larger than asked: 100 x 30 m with a tile of 16 gives 7 x 2
    // pieces of about 14.3 x 15 m. The cap of 256 per side bounds the count, so on huge ground the
    // tiles grow instead. `tile` must be above zero.
    const int nx = std::clamp(static_cast<int>(std::ceil(size.x / tile)), 1, 256);
    const int nz = std::clamp(static_cast<int>(std::ceil(size.z / tile)), 1, 256);
    const float tx = size.x / static_cast<float>(nx), tz = size.z / static_cast<float>(nz);
    const float radius = 0.5f * std::sqrt(tx * tx + tz * tz);
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const Vec3 local{-size.x / 2 + tx * (static_cast<float>(i) + 0.5f), size.y / 2,
                             -size.z / 2 + tz * (static_cast<float>(k) + 0.5f)};
            const Vec3 at = c + r.rotate(local);
            if (!visible(at, radius)) {
                // Tiles are counted here one by one, so a single large ground box can add many to
                // culled_.
                ++culled_;
                continue;
            }
            // Rotation, colour and `extra` carry over from the box. The position now lies on the
            // top face, not at a centre, so the box's thickness no longer matters and the height
            // is set to 1.
            DrawInstance t = box;
            t.pos[0] = at.x;
            t.pos[1] = at.y;
            t.pos[2] = at.z;
            t.scale[0] = tx;
            t.scale[1] = 1;
            t.scale[2] = tz;
            out.push_back(t);
        }
}

// Expects the road at its collider's thickness, with the tangent of half its mitre angle in
// extra[0]. collect() therefore calls this before it deepens the instance, or posts and pier would
// be placed from the wrong top.
void RenderList::add_bridge(const DrawInstance& road) {
    const Vec3 c = pos_of(road), size = size_of(road);
    const Quat r = rot_of(road);
    const float top = size.y / 2, t = road.extra[0];
    auto& box = opaque_[static_cast<std::size_t>(mesh_id::Box)];
    // Posts along both edges, white with a red reflector; their spacing fits the piece.
    const int n = std::max(1, static_cast<int>(std::round(size.z / kPostEvery)));
    for (int side : {-1, 1}) {
        const float x = static_cast<float>(side) * (size.x / 2 - 0.18f);
        // The two edges of a bend differ in length. A piece 12 m long and 8 m wide with a mitre of
        // 20 degrees has t = 0.176, so its edges at x = 3.82 and -3.82 measure about 10.7 and 13.3
        // m.
        const float len = size.z - 2 * x * t;  // the piece's length at this edge (its ends are mitred)
        for (int k = 0; k < n; ++k) {
            // Posts stand in the middle of n equal stretches, half a gap from either end, so that
            // two pieces that meet do not both put one on the joint. A 20 m edge with n = 3 has
            // them 6.7 m apart.
            const float z = -len / 2 + len * (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
            const Vec3 base = c + r.rotate({x, top, z});
            if (!visible(base, 1)) continue;
            // The post's centre is half its 0.7 m height above the surface, which stands its foot
            // on the road. The reflector is 2 cm wider than the post, so its faces are not hidden
            // inside it.
            box.push_back(instance(base + r.rotate({0, 0.35f, 0}), r, {0.14f, 0.7f, 0.14f}, kPost));
            box.push_back(instance(base + r.rotate({0, 0.6f, 0}), r, {0.16f, 0.14f, 0.16f}, kReflector));
        }
    }
    // A pier under the middle of every piece long enough to stand on one.
    if (size.z >= 6) {
        const Vec3 foot = c + r.rotate({0, top - kBridgeDepth, 0});
        // The drop is along the world's vertical and the pier takes just the road's heading, so it
        // stands plumb under a sloping piece.
        const Vec3 mid = foot - Vec3{0, kPierDrop / 2, 0};
        if (visible(mid, kPierDrop / 2))
            opaque_[static_cast<std::size_t>(mesh_id::Cylinder)].push_back(
                instance(mid, heading_of(r.rotate(Vec3::right())), {1.6f, kPierDrop, 1.6f}, kPier));
    }
}

// Adds the four wheels, which the body mesh lacks, and notes the car's place in cars_. `style`
// goes through the same wrapping in car_wheels(), so it may be the raw variant.
void RenderList::add_car(const SceneObject& o, const DrawInstance& body, int style) {
    const Vec3 c = pos_of(body), size = size_of(body);
    const Quat r = rot_of(body);
    const CarWheels w = car_wheels(style);
    const auto* vc = o.get_component<VehicleController>();
    const bool driven = vc && vc->alive() && vc->has_vehicle();
    const Vec3 origin = o.transform().position();
    auto& wheels = opaque_[static_cast<std::size_t>(mesh_id::Wheel)];
    // Hub i and physics wheel i are taken to be the same wheel, so both lists must share the order
    // nose -x, nose +x, tail -x, tail +x. Without a live controller and vehicle the wheels stay at
    // their hubs, turned like the body.
    for (std::size_t i = 0; i < 4; ++i) {
        Vec3 hub = c + r.rotate({w.hubs[i].x * size.x, w.hubs[i].y * size.y, w.hubs[i].z * size.z});
        Quat turn = r;
        if (driven) {
            // The physics wheel's own spin and steering, and how far its spring gave.
            const Pose& p = vc->wheel_poses()[i];
            turn = p.rotation;
            const float rest = -VehicleController::kRideHeight + VehicleController::kWheelRadius;
            // Measures how far the physics wheel sits above its rest height along the car's own up
            // axis. Only this travel moves the drawn hub, held to 15 cm either way, so the wheel
            // stays in its arch even if physics places it elsewhere.
            const float travel =
                std::clamp(dot(p.position - origin, r.rotate(Vec3::up())) - rest, -0.15f, 0.15f);
            hub += r.rotate(Vec3::up()) * travel;
        }
        // Height and depth both use size.y, which keeps the wheel round on a body stretched in z.
        // Radius 0.17 on a car 1.5 m high gives a diameter of 0.51 m.
        const float d = 2 * w.radius * size.y;
        wheels.push_back(instance(hub, turn, {2 * w.half_width * size.x, d, d}, {1, 1, 1, 1}));
    }
    cars_.push_back({c, r, size});
}

void RenderList::cast_shadows() {
    // Each caster's shadow is its footprint, swept from where its bottom's
    // shadow falls to where its top's does, on the highest surface below it:
    // a soft patch along the caster, or along the sun's way for a tall one.
    const Vec3 sun = options_.sun.y > 0.2f ? options_.sun.normalized() : Vec3{0, 1, 0};
    // With the sun at (0.6, 0.8, 0) a shadow shifts 0.75 m toward -x per metre of height. A sun
    // with y of 0.2 or less is replaced by one overhead, since this division would stretch shadows
    // without bound.
    const Vec3 away{-sun.x / sun.y, 0, -sun.z / sun.y};  // per metre of height
    for (const DrawInstance& c : casters_) {
        const Vec3 at = pos_of(c), half = size_of(c) * 0.5f;
        const Quat r = rot_of(c);
        if ((at - options_.focus).length() > options_.shadow_radius + half.length()) continue;
        const Vec3 axes[3] = {r.rotate(Vec3::right()) * half.x, r.rotate(Vec3::up()) * half.y,
                              r.rotate(Vec3::forward()) * half.z};
        // Half extents along a heading's two axes, and up.
        auto extents = [&axes](const Quat& h) {
            // Projects the box's three half axes onto the heading and adds up their sizes, which
            // gives the half extents of a level box around the tilted caster.
            const Vec3 hx = h.rotate(Vec3::right()), hz = h.rotate(Vec3::forward());
            Vec3 e;
            for (const Vec3& a : axes) {
                e.x += std::fabs(dot(a, hx));
                e.y += std::fabs(a.y);
                e.z += std::fabs(dot(a, hz));
            }
            return e;
        };
        Quat h = heading_of(axes[0].length() > 1e-4f ? axes[0] : Vec3::right());
        Vec3 ext = extents(h);
        // A long thin bar reaching high (a windmill's sail) throws no patch that would read as its shadow.
        if (ext.y > 1.5f && std::min(ext.x, ext.z) < 0.5f && ext.y > 3 * std::max(ext.x, ext.z)) continue;
        const float bottom = at.y - ext.y, top = at.y + ext.y;
        const Vec3 sweep = away * (top - bottom);
        // Compares the sweep with the longer full side of the footprint. With the sun above, a
        // caster 3 m tall and 1 m wide sweeps 2.25 m, so its patch is turned to run its z axis
        // along the sun's way. The extents belong to a heading and must be measured again after
        // the turn.
        if (sweep.length() > 2 * std::max(ext.x, ext.z)) {
            const Vec3 f = sweep.normalized();
            h = heading_of({f.z, 0, -f.x});
            ext = extents(h);
        }
        // The highest surface under the middle that the caster stands on or above.
        const DrawInstance* under = nullptr;
        Vec3 ground;
        for (const DrawInstance& s : receivers_) {
            const Vec3 rc = pos_of(s), rh = size_of(s) * 0.5f;
            const Quat rr = rot_of(s);
            const Vec3 l = rr.conjugate().rotate(at - rc);
            // The caster's centre may lie up to 0.3 m past the edge, so something standing on a
            // rim still finds its surface.
            if (std::fabs(l.x) > rh.x + 0.3f || std::fabs(l.z) > rh.z + 0.3f) continue;
            const Vec3 p = rc + rr.rotate({l.x, rh.y, l.z});
            // A surface may be up to 0.3 m above the caster's bottom, which allows for shapes sunk
            // a little into the ground. Anything higher is overhead and would catch the shadow
            // wrongly.
            if (p.y > bottom + 0.3f || (under && p.y <= ground.y)) continue;
            under = &s;
            ground = p;
        }
        if (!under) continue;
        const float height = std::max(0.0f, bottom - ground.y);
        // Shadows fade as the caster rises: 0.55 on the ground, 0.275 at 3 m, none at 6 m. The cut
        // below drops patches from about 5.7 m up, too faint to be worth drawing.
        const float dark = 0.55f * std::clamp(1.0f - height / 6.0f, 0.0f, 1.0f);
        if (dark < 0.03f) continue;
        const Vec3 hx = h.rotate(Vec3::right()), hz = h.rotate(Vec3::forward());
        const Quat rr = rot_of(*under);
        const Vec3 n = rr.rotate(Vec3::up());
        Vec3 mid = ground + away * ((bottom + top) / 2 - ground.y);
        // The shift along the sun's way was level, so on a slope the point has left the surface;
        // this moves it vertically back. The floor of 0.2 limits the step on very steep surfaces.
        // The 3 cm lift that follows keeps the patch from flickering against the ground.
        mid.y -= dot(mid - ground, n) / std::max(n.y, 0.2f);  // back onto the surface's plane
        mid = mid + n * 0.03f;
        // Footprint plus the part of the sweep along each axis, then 15 % and 0.3 m more for the
        // soft rim: a 2 m wide caster under an overhead sun gets 2.6 m.
        const Vec3 size{2 * (ext.x + 0.5f * std::fabs(dot(sweep, hx))) * 1.15f + 0.3f, 1,
                        2 * (ext.z + 0.5f * std::fabs(dot(sweep, hz))) * 1.15f + 0.3f};
        const Vec3 right = rr.rotate(Vec3::right());
        // The heading is taken relative to the surface's own, so that multiplying by the surface's
        // rotation tilts the patch with it. On level ground the two headings cancel and `h` is
        // left.
        const Quat turn = heading_of(right).conjugate() * h;
        DrawInstance d = instance(mid, rr * turn, size, {0, 0, 0, dark});
        // Clipped to the surface's width: no patch hangs in the air past a raised road's edge.
        const float flat = std::sqrt(right.x * right.x + right.z * right.z);
        const Vec3 uc = pos_of(*under);
        // Describes a strip in the ground plane: a unit direction across the surface, the surface
        // centre's coordinate along it, and the half width. A bank narrows the strip seen from
        // above, so 8 m at 30 degrees gives 3.46 m to either side. A surface standing on edge has
        // no such direction and gets a width too large to clip anything.
        d.extra[0] = flat > 1e-3f ? right.x / flat : 1;
        d.extra[1] = flat > 1e-3f ? right.z / flat : 0;
        d.extra[2] = uc.x * d.extra[0] + uc.z * d.extra[1];
        d.extra[3] = flat > 1e-3f ? size_of(*under).x * 0.5f * flat : 1e6f;
        shadows_.push_back(d);
    }
}

void RenderList::collect(const std::vector<SceneObject*>& objects, const ClassInfo& shape_class,
                         const Mat4& view_proj, Vec3 eye, const CollectOptions& options) {
    for (auto* b : {&opaque_, &hazard_, &glow_})
        for (auto& v : *b) v.clear();
    for (auto* v : {&roads_, &ground_, &voids_, &water_, &shadows_, &casters_, &receivers_}) v->clear();
    translucent_.clear();
    cars_.clear();
    zones_.clear();
    culled_ = 0;
    ground_round_eye_ = false;
    // Planes, eye and options must be in place before the loop, because visible() and add_ground()
    // read the members and not the arguments.
    planes_ = frustum(view_proj);
    eye_ = eye;
    options_ = options;
    // Guards the division in add_ground(): a zero or negative tile size would otherwise reach it.
    options_.ground_tile = std::max(options_.ground_tile, 1.0f);
    for (SceneObject* o : objects) {
        bool checked = false, shown = false;
        for (auto& comp : o->components()) {
            // Compares the class record by address, so just this exact class passes, which is what
            // makes the static_cast below valid.
            if (&comp->class_info() != &shape_class || !comp->alive()) continue;
            if (!checked) {
                // Looked up once per object, and not at all for objects without a live shape.
                shown = o->active_in_hierarchy();
                checked = true;
            }
            if (!shown) break;
            const auto& s = static_cast<const MeshShape&>(*comp);
            if (s.color.a <= 0.001f) continue;
            Quat rot = o->transform().rotation();
            Vec3 centre = o->transform().position() + rot.rotate(s.offset);
            // Negative sizes would upset the thickness comparisons below and the choice of mesh,
            // so the signs are dropped here.
            Vec3 size{std::fabs(s.size.x), std::fabs(s.size.y), std::fabs(s.size.z)};
            // A shape that physics flung to infinity (or NaN) is simply not drawn.
            if (!std::isfinite(centre.x + centre.y + centre.z + size.x + size.y + size.z + rot.x + rot.y +
                               rot.z + rot.w + s.mitre + s.along)) {
                ++culled_;
                continue;
            }
            const int mesh = mesh_for(s.kind, s.variant, size);
            // A water surface is water whatever it says it is made of.
            const bool water_kind = s.kind == MeshShape::Kind::Water;
            const Surface surface = water_kind ? Surface::Water : s.surface;
            using ZK = Zone::Kind;
            // Zones are noted before any culling, so they are known even when they lie behind the
            // viewer.
            if (surface == Surface::Water || surface == Surface::Glow ||
                (s.kind == MeshShape::Kind::Flag && mesh == mesh_id::Flag))
                zones_.push_back({surface == Surface::Water  ? ZK::Water
                                  : surface == Surface::Glow ? ZK::Gate
                                                             : ZK::Finish,
                                  o, centre, rot, size * 0.5f});
            const bool tiled =
                (s.kind == MeshShape::Kind::Box || water_kind) &&
                (surface == Surface::Grass || surface == Surface::Void || surface == Surface::Water);
            const bool flat_plain = surface == Surface::Plain &&
                                    (s.kind == MeshShape::Kind::Box || s.kind == MeshShape::Kind::Cylinder) &&
                                    size.y <= 0.25f * std::min(size.x, size.z);
            // Receivers are also recorded ahead of the visibility test: the surface under a
            // visible caster may itself be culled. A plain shape counts if it is thin, at most a
            // quarter of its shorter side, as a 4 x 0.5 x 4 m slab is.
            if (options_.shadow_radius > 0 && (surface == Surface::Road || surface == Surface::Bridge ||
                                               surface == Surface::Grass || flat_plain))
                receivers_.push_back(instance(centre, rot, size, s.color));
            const float radius = 0.5f * size.length();
            // Tiled ground skips this test, as add_ground() culls piece by piece. Casters are
            // gathered further down, so a shape dropped here throws no shadow.
            if (!tiled && !visible(centre, radius)) {
                ++culled_;
                continue;
            }
            DrawInstance d = instance(centre, rot, size, s.color);
            const float dist = (centre - eye).length();
            const bool box = s.kind == MeshShape::Kind::Box;
            if (box && (surface == Surface::Road || surface == Surface::Bridge)) {
                // Half of 170 degrees is 85, where the tangent is about 11.4; the clamp keeps it
                // away from 90, where it would run off to infinity.
                d.extra[0] = std::tan(std::clamp(s.mitre, -170.0f, 170.0f) * 0.5f * kPi / 180.0f);
                d.extra[1] = s.along;
                if (surface == Surface::Bridge) {
                    add_bridge(d);
                    // Deeper than its collider, the surface where it is: a raised road shows its height.
                    d.extra[2] = 1;
                    // A deck 0.3 m thick grows by 1 m and its centre sinks by 0.5 m along its own
                    // up axis, so the driving surface stays put. Decks already deeper than
                    // kBridgeDepth are left alone.
                    const float grow = std::max(0.0f, kBridgeDepth - size.y);
                    const Vec3 down = rot.rotate(Vec3::up()) * (-grow / 2);
                    d.pos[0] += down.x;
                    d.pos[1] += down.y;
                    d.pos[2] += down.z;
                    d.scale[1] += grow;
                }
                roads_.push_back(d);
            } else if (tiled && surface == Surface::Grass) {
                add_ground(d, ground_, options_.ground_tile);
                // Whether this ground lies under the eye and far round it.
                const Vec3 l = rot.conjugate().rotate(eye - centre);
                const float above = l.y - size.y / 2;
                // True when the eye is above the top face by no more than kGroundEyeHeight and the
                // ground reaches at least kGroundReach past it on all four sides. One such box is
                // enough for the frame.
                if (above >= 0 && above <= kGroundEyeHeight && std::fabs(l.x) + kGroundReach <= size.x / 2 &&
                    std::fabs(l.z) + kGroundReach <= size.z / 2)
                    ground_round_eye_ = true;
            } else if (tiled && surface == Surface::Void) {
                add_ground(d, voids_, options_.ground_tile * 4);
            } else if (tiled && surface == Surface::Water) {
                add_ground(d, water_, options_.ground_tile);
            } else if (surface == Surface::Glow) {
                glow_[static_cast<std::size_t>(mesh)].push_back(d);
            } else if (s.color.a < 0.999f) {
                // Comes before the hazard and opaque branches, so a see-through shape of those
                // kinds casts no shadow, and a see-through car gets no wheels.
                translucent_.push_back({mesh, dist, d});
            } else if (surface == Surface::Hazard) {
                hazard_[static_cast<std::size_t>(mesh)].push_back(d);
                casters_.push_back(d);
                if (s.kind == MeshShape::Kind::Saw) {
                    // The slot the blade rises from, striped like the blade's hub.
                    const Vec3 x_axis = rot.rotate(Vec3::right());
                    const Quat h = heading_of(x_axis);
                    const float r = std::max(size.y, size.z) / 2;
                    // For a blade of radius 1 the base spans 0.43 to 0.93 m below the centre, so
                    // the lower teeth dip into it. It is 0.4 m longer than the blade and level,
                    // whatever the blade's spin.
                    DrawInstance base = instance(centre - Vec3{0, r * 0.8f - 0.12f, 0}, h,
                                                 {size.x + 0.5f, 0.5f, 2 * r + 0.4f}, kSawBase);
                    // The base makes sense for an upright blade: its axis may tilt less than 30
                    // degrees from the horizontal. A blade lying flat goes without.
                    if (std::fabs(x_axis.y) < 0.5f)
                        hazard_[static_cast<std::size_t>(mesh_id::Box)].push_back(base);
                }
            } else {
                if (s.kind == MeshShape::Kind::Car) {
                    const auto* vc = o->get_component<VehicleController>();
                    if (vc && vc->alive()) {
                        const float v = vc->speed();
                        // Throttle against the direction of travel counts as braking: -1 at a
                        // speed of 10 does, while -1 at rest or rolling backward is reversing. The
                        // 0.05 and 0.5 margins stop the lamps from flickering near zero.
                        const bool braking = vc->handbrake || (vc->throttle < -0.05f && v > 0.5f) ||
                                             (vc->throttle > 0.05f && v < -0.5f);
                        d.extra[0] = braking ? 1.0f : 0.0f;
                    }
                    add_car(*o, d, s.variant);
                }
                // Cars, flags and what stands up off the ground throw shadows.
                if (mesh == mesh_id::Flag) {
                    // A gate's banner, across its top.
                    DrawInstance banner = d;
                    // The banner covers the band from 0.22 to 0.46 of the height above the centre,
                    // so a 5 m gate casts from a strip 1.1 to 2.3 m above its middle instead of
                    // from its whole outline.
                    const Vec3 up = rot.rotate(Vec3::up()) * (size.y * 0.34f);
                    banner.pos[0] += up.x;
                    banner.pos[1] += up.y;
                    banner.pos[2] += up.z;
                    banner.scale[1] = size.y * 0.24f;
                    banner.scale[2] = size.z * 0.12f;
                    casters_.push_back(banner);
                } else if (s.kind == MeshShape::Kind::Car || s.kind == MeshShape::Kind::Flag ||
                           (s.kind == MeshShape::Kind::Cylinder && size.y > std::max(size.x, size.z))) {
                    casters_.push_back(d);
                }
                opaque_[static_cast<std::size_t>(mesh)].push_back(d);
            }
        }
    }
    // Has to wait for the end of the loop, since the surface under a caster may belong to an
    // object further down the list.
    if (options_.shadow_radius > 0) cast_shadows();
    // Near roads first: they hide what lies beyond them before it is shaded.
    for (auto& r : roads_) r.pos[3] = (pos_of(r) - eye).length();
    // The distance is kept in the unused w of the position while sorting and then set back to
    // zero, so that the renderer does not receive it as data.
    std::sort(roads_.begin(), roads_.end(),
              [](const DrawInstance& a, const DrawInstance& b) { return a.pos[3] < b.pos[3]; });
    for (auto& r : roads_) r.pos[3] = 0;
    // Blending needs the far shapes drawn before the near ones, the reverse of the order for
    // roads.
    std::sort(translucent_.begin(), translucent_.end(),
              [](const Translucent& a, const Translucent& b) { return a.distance > b.distance; });
    // Water tiles: farthest first, so that nearer water blends over the farther.
    for (auto& w : water_) w.extra[0] = (pos_of(w) - eye).length();
    // Water borrows extra[0] for its distance in the same way, and it too is cleared afterwards.
    std::sort(water_.begin(), water_.end(),
              [](const DrawInstance& a, const DrawInstance& b) { return a.extra[0] > b.extra[0]; });
    for (auto& w : water_) w.extra[0] = 0;
}

}  // namespace bl
