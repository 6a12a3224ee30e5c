#include "scenes/courses.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/mesh_shape.h"

namespace scenes {

namespace {

using K = Piece::Kind;

// Course pieces, in the order a course is written.
Piece S(float len) { return {K::Straight, len, 0}; }
Piece Up(float len, float rise) { return {K::Slope, len, rise}; }
Piece Down(float len, float drop) { return {K::Slope, len, -drop}; }
Piece Jump(float len, float landing) { return {K::Gap, len, landing}; }
Piece CP() { return {K::Checkpoint, 0, 0}; }

// Segments: a few pieces with the room around them that a driver (and the
// autopilot following the path) needs: straight road before and after every
// obstacle, a run-up before every jump, a straight after every turn.
using Seg = std::vector<Piece>;
constexpr float kAround = 16;  // straight road before and after an obstacle, metres
Seg run(float len) { return {S(len)}; }
Seg cp() { return {CP()}; }
Seg right(float deg, float radius = 35) { return {{K::Turn, deg, radius}, S(10)}; }
Seg left(float deg, float radius = 35) { return {{K::Turn, -deg, radius}, S(10)}; }
Seg climb(float len, float rise) { return {Up(len, rise), S(10)}; }
Seg descend(float len, float drop) { return {Down(len, drop), S(10)}; }
Seg obstacle(Piece p) { return {S(kAround), p, S(kAround)}; }
Seg block(float x) { return obstacle({K::Block, x, 0}); }
Seg saw(float x) { return obstacle({K::Saw, x, 0}); }
Seg lift(float x, float speed) { return obstacle({K::Lift, x, speed}); }
Seg sweep(float side, float speed) { return obstacle({K::Sweeper, speed, side}); }
Seg mill(float side, float speed) { return obstacle({K::Windmill, speed, side}); }
Seg pool(float x, float len) { return {S(kAround), {K::Pool, x, len}, S(len + 10)}; }
/// A kicker and a gap after a run-up; `landing` is the height of the road after
/// the gap relative to the road before the kicker (metres).
Seg jump(float len, float landing, float kick = 2.5f) {
    return {S(45), Up(12, kick), Jump(len, landing - kick), S(20)};
}

CourseData course(float width, std::initializer_list<Seg> segs) {
    CourseData d;
    d.width = width;
    for (const Seg& g : segs) d.pieces.insert(d.pieces.end(), g.begin(), g.end());
    return d;
}

float gt_width(int i) { return 14.0f - 0.25f * static_cast<float>(i); }
float mr_width(int i) { return 9.0f - 0.15f * static_cast<float>(i); }

// GT: a track on the ground. Water (pools, and channels jumped from a kicker)
// ends the attempt; obstacles get denser, props faster and the road narrower
// with the index.
std::array<CourseData, kLevelsPerMode> make_gt() {
    auto w = [](int i) { return gt_width(i); };
    return {{
        course(w(0),
               {run(30), block(-0.5f), pool(0.7f, 20), cp(), right(90, 40), run(20), block(0.5f), run(20)}),
        course(w(1), {run(20), block(0.5f), block(-0.5f), cp(), left(90, 40), pool(-0.6f, 25), right(90, 40),
                      run(30)}),
        course(w(2), {run(20), saw(0.4f), cp(), right(60, 40), pool(0.6f, 20), block(-0.6f), left(60, 40),
                      cp(), block(0), run(20)}),
        course(w(3), {run(10), block(0.5f), jump(10, 0), cp(), right(90), saw(-0.4f), left(90), run(20)}),
        course(w(4), {run(20), sweep(1, 60), cp(), left(45), right(90), left(45), pool(0, 10), block(0.6f),
                      run(10)}),
        course(w(5), {run(10), saw(0.5f), saw(-0.5f), cp(), jump(11, 0), right(120, 32), lift(0, 70), cp(),
                      pool(0.6f, 25), run(10)}),
        course(w(6), {run(10), block(-0.6f), block(0.6f), block(0), cp(), left(90, 32), sweep(-1, 70),
                      right(90, 32), jump(11, 0), cp(), mill(1, 60), run(10)}),
        course(w(7), {run(10), lift(-0.5f, 80), lift(0.5f, 80), cp(), right(60), left(120, 32),
                      pool(0.5f, 20), right(60), cp(), jump(12, 0), saw(0), run(10)}),
        course(w(8), {run(10), sweep(1, 80), saw(0.6f), cp(), jump(12, 0), left(90, 32), block(0),
                      pool(-0.6f, 24), cp(), right(90, 32), mill(-1, 70), block(0.5f)}),
        course(w(9), {run(10), saw(-0.5f), saw(0.5f), saw(0), cp(), right(45), left(90), right(45),
                      lift(0, 90), cp(), jump(12, 0), sweep(-1, 90), run(10)}),
        course(w(10), {run(10), pool(-0.6f, 30), block(0.5f), cp(), left(90, 30), mill(1, 80), right(90, 30),
                       jump(13, 0), cp(), lift(-0.5f, 90), lift(0.5f, 90), saw(0)}),
        course(w(11), {run(10), sweep(1, 90), sweep(-1, 90), cp(), right(120, 30), block(-0.5f), block(0.5f),
                       cp(), left(120, 30), jump(13, 0), mill(-1, 90)}),
        course(w(12), {run(10), lift(0, 100), pool(0.6f, 20), saw(-0.5f), cp(), left(60), right(120, 30),
                       left(60), cp(), jump(13, 0), sweep(1, 100), saw(0.5f)}),
        course(w(13), {run(10), saw(0), block(-0.6f), block(0.6f), cp(), jump(14, 0), right(90, 30),
                       mill(1, 100), cp(), left(90, 30), lift(-0.5f, 110), lift(0.5f, 110), pool(0, 12)}),
        course(w(14), {run(10), sweep(-1, 110), saw(-0.6f), saw(0.6f), cp(), right(60), left(120, 30),
                       right(60), cp(), jump(14, 0), mill(1, 110), block(0), pool(0.6f, 20)}),
        course(w(15), {run(10), lift(0, 120), sweep(1, 120), cp(), left(90, 30), saw(0), right(90, 30), cp(),
                       jump(14, 0), block(-0.6f), block(0.6f), block(0), mill(-1, 120)}),
        course(w(16), {run(10), saw(-0.5f), saw(0.5f), sweep(-1, 130), cp(), right(120, 30), pool(-0.5f, 20),
                       lift(0.5f, 130), cp(), left(120, 30), jump(15, 0), mill(1, 130), saw(0)}),
        course(w(17), {run(10), mill(-1, 140), sweep(1, 140), lift(0, 140), cp(), left(60), right(120, 30),
                       left(60), cp(), jump(15, 0), saw(-0.5f), saw(0.5f), cp(), pool(0, 12)}),
        course(w(18), {run(10), sweep(1, 150), saw(0), block(-0.6f), block(0.6f), cp(), right(90, 30),
                       mill(-1, 150), left(90, 30), cp(), jump(15, 0), lift(-0.5f, 150), lift(0.5f, 150),
                       cp(), pool(0.6f, 20), sweep(-1, 150)}),
    }};
}

// MR: climbs, drops and jumps over a fall; the fall below is a dead zone.
// Gaps grow longer, roads narrower and the climbs higher with the index.
// Obstacles stand off the centre line, so the narrow road keeps a lane open.
std::array<CourseData, kLevelsPerMode> make_mr() {
    auto w = [](int i) { return mr_width(i); };
    return {{
        course(w(0), {run(30), climb(20, 4), cp(), descend(20, 4), block(0.6f), jump(7, -1)}),
        course(w(1), {run(20), right(90, 32), jump(8, -1), cp(), block(-0.6f), left(90, 32), run(20)}),
        course(w(2), {run(20), climb(25, 5), jump(8, -1), cp(), saw(0.5f), descend(20, 3), left(90, 32),
                      jump(8, -1)}),
        course(w(3), {run(20), climb(30, 6), jump(9, -2), cp(), right(90, 30), sweep(1, 50), descend(15, 3),
                      jump(9, -1)}),
        course(w(4), {run(10), jump(9, 0), jump(9, -1), cp(), left(90, 30), block(0.6f), right(90, 30),
                      descend(20, 3)}),
        course(w(5), {run(10), climb(25, 5), saw(-0.5f), jump(10, -2), cp(), right(60), left(60),
                      lift(0.6f, 70), cp(), jump(10, -1)}),
        course(w(6), {run(10), climb(20, 4), jump(10, 0), sweep(-1, 70), cp(), left(90, 30), jump(10, -1),
                      cp(), right(90, 30), mill(1, 60)}),
        course(w(7), {run(10), climb(30, 7), jump(10, -2), cp(), saw(0.5f), right(120, 30), descend(15, 3),
                      jump(11, -1), cp(), lift(-0.6f, 80)}),
        course(w(8), {run(10), jump(11, 0), sweep(1, 80), cp(), left(90, 30), climb(20, 4), jump(11, -2),
                      cp(), right(90, 30), saw(-0.5f), saw(0.5f)}),
        course(w(9), {run(10), climb(25, 5), jump(11, -1), cp(), mill(-1, 80), right(90, 30), jump(11, -1),
                      cp(), left(90, 30), lift(0.6f, 90), descend(20, 4)}),
        course(w(10), {run(10), jump(11, 0), jump(12, -1), cp(), sweep(1, 90), right(120, 30), block(0.6f),
                       cp(), jump(12, -1)}),
        course(w(11), {run(10), climb(30, 7), saw(0.5f), jump(12, -2), cp(), left(60), right(120, 30),
                       left(60), mill(1, 90), cp(), jump(12, -1)}),
        course(w(12), {run(10), jump(12, 0), lift(-0.6f, 100), cp(), climb(20, 4), jump(12, -2),
                       right(90, 30), sweep(-1, 100), cp(), left(90, 30), descend(15, 4), jump(12, -1)}),
        course(w(13), {run(10), climb(25, 6), jump(13, -1), saw(-0.5f), saw(0.5f), cp(), left(120, 30),
                       jump(13, -1), cp(), mill(1, 100), right(90, 30)}),
        course(w(14), {run(10), jump(13, 0), sweep(-1, 110), jump(13, -1), cp(), right(60), left(60),
                       lift(0.6f, 110), cp(), jump(13, -1), block(-0.6f)}),
        course(w(15), {run(10), climb(30, 7), jump(13, -2), cp(), mill(-1, 110), left(90, 30), saw(0.5f),
                       jump(13, -1), cp(), right(90, 30), sweep(1, 120), descend(15, 4)}),
        course(w(16), {run(10), jump(14, 0), jump(14, -1), cp(), lift(-0.6f, 120), lift(0.6f, 120),
                       right(120, 30), cp(), jump(14, -1), mill(1, 120)}),
        course(w(17), {run(10), climb(30, 7), jump(14, -1), saw(-0.5f), saw(0.5f), cp(), left(60),
                       right(120, 30), left(60), sweep(-1, 130), cp(), jump(14, -1), cp(), mill(1, 130)}),
        course(w(18), {run(10), jump(14, 0), jump(15, -1), cp(), sweep(1, 140), right(90, 30),
                       lift(0.6f, 140), left(90, 30), cp(), climb(30, 7), jump(15, -2), saw(0.5f), cp(),
                       mill(-1, 140), jump(15, -2)}),
    }};
}

const std::array<CourseData, kLevelsPerMode>& table(CourseMode mode) {
    static const auto gt = make_gt();
    static const auto mr = make_mr();
    return mode == CourseMode::GT ? gt : mr;
}

constexpr float kPi = 3.14159265358979f;
constexpr float kSlab = 0.4f;           // road thickness, metres
constexpr float kOverlap = 0.3f;        // pieces overlap a little so the joints carry no seam
constexpr float kDrawnOverlap = 0.02f;  // metres: enough to close a crack between drawn pieces
constexpr float kStartPad = 10;         // road behind and ahead of the start spot
constexpr float kRunOut = 45;           // road beyond the finish line

float rad(float deg) { return deg * kPi / 180.0f; }
bl::Vec3 ahead(float yaw) { return {std::sin(rad(yaw)), 0, std::cos(rad(yaw))}; }
bl::Vec3 rightward(float yaw) { return {std::cos(rad(yaw)), 0, -std::sin(rad(yaw))}; }
bl::Quat heading(float yaw) { return bl::Quat::angle_axis(yaw, bl::Vec3::up()); }

int shape(bl::MeshShape::Kind k) { return static_cast<int>(k); }
int surface(bl::MeshShape::Surface s) { return static_cast<int>(s); }

struct Palette {
    bl::Color road, road_alt, ground, block, saw, sweeper, windmill, lift, water, gate, finish, abyss;
};
const Palette kGt{{0.24f, 0.25f, 0.29f, 1},   {0.31f, 0.32f, 0.36f, 1}, {0.36f, 0.62f, 0.31f, 1},
                  {0.96f, 0.52f, 0.12f, 1},   {0.82f, 0.83f, 0.88f, 1}, {0.86f, 0.22f, 0.24f, 1},
                  {0.58f, 0.32f, 0.86f, 1},   {0.98f, 0.84f, 0.18f, 1}, {0.16f, 0.47f, 0.92f, 0.75f},
                  {0.18f, 0.86f, 0.9f, 0.6f}, {0.96f, 0.96f, 0.96f, 1}, {0.08f, 0.08f, 0.14f, 1}};
const Palette kMr{{0.34f, 0.42f, 0.62f, 1},   {0.93f, 0.45f, 0.38f, 1}, {0.36f, 0.62f, 0.31f, 1},
                  {0.96f, 0.52f, 0.12f, 1},   {0.82f, 0.83f, 0.88f, 1}, {0.86f, 0.22f, 0.24f, 1},
                  {0.58f, 0.32f, 0.86f, 1},   {0.98f, 0.84f, 0.18f, 1}, {0.16f, 0.47f, 0.92f, 0.75f},
                  {0.18f, 0.86f, 0.9f, 0.6f}, {0.96f, 0.96f, 0.96f, 1}, {0.1f, 0.09f, 0.18f, 1}};

/// Lays the pieces along the path, keeping the point and heading of the road.
class Layout {
public:
    Layout(CourseMode mode, const CourseData& d)
        : mode_(mode), w_(d.width), pal_(mode == CourseMode::GT ? kGt : kMr) {}

    CourseLayout run(const CourseData& d) {
        out_.path.waypoints.push_back({0, 0, 0});
        p_ = {0, 0, -kStartPad};
        slab(2 * kStartPad, 0, yaw_);
        point();
        for (const Piece& pc : d.pieces) piece(pc);
        finish();
        surroundings();
        out_.path.time_limit_s = 59;
        return std::move(out_);
    }

private:
    void point() {
        if (out_.path.waypoints.empty() || !(out_.path.waypoints.back() == p_))
            out_.path.waypoints.push_back(p_);
    }
    CourseItem& add(CourseItem::Role role, const std::string& base) {
        CourseItem it;
        it.role = role;
        it.name = base + "_" + std::to_string(++count_);
        out_.items.push_back(std::move(it));
        return out_.items.back();
    }
    /// A road slab from the current point along `yaw`, `len` ahead and `rise` up.
    /// `mitre`: degrees between its end faces, for the pieces of a bend.
    void slab(float len, float rise, float yaw, float extra = 0, float mitre = 0) {
        float pitch = std::atan2(rise, len) * 180.0f / kPi;
        bl::Quat rot = heading(yaw) * bl::Quat::angle_axis(-pitch, bl::Vec3::right());
        bl::Vec3 normal = rot.rotate(bl::Vec3::up());
        bl::Vec3 mid = p_ + ahead(yaw) * (len / 2) + bl::Vec3{0, rise / 2, 0};
        auto& it = add(CourseItem::Role::Road, "Road");
        it.position = mid - normal * (kSlab / 2);
        it.rotation = rot;
        const float length = std::sqrt(len * len + rise * rise);
        it.size = {w_, kSlab, length + kOverlap + extra};
        // Drawn to its true length, its ends cut along the bend: the overlap
        // that keeps the colliders joined would show as a seam.
        it.shape_size = {w_, kSlab, length + kDrawnOverlap};
        it.mitre = mitre;
        it.along = along_;
        it.shape = shape(bl::MeshShape::Kind::Box);
        it.surface =
            surface(mode_ == CourseMode::GT ? bl::MeshShape::Surface::Road : bl::MeshShape::Surface::Bridge);
        it.color = rise != 0 ? pal_.road_alt : pal_.road;
        p_ += ahead(yaw) * len + bl::Vec3{0, rise, 0};
        along_ += length;
    }
    float lateral(float x, float half_width) const {
        return std::clamp(x, -1.0f, 1.0f) * std::max(0.0f, w_ / 2 - half_width);
    }
    bl::Vec3 beside(float x, float half_width) const { return p_ + rightward(yaw_) * lateral(x, half_width); }
    /// Path points beside an obstacle or pool that spans `half_width` either side
    /// of `offset` (metres right of the centre line), from `from` to `to` metres
    /// ahead: on the side nearer the centre line that leaves a car room. The
    /// centre point at the obstacle gives way to them (a gate there spans the
    /// whole road, so the path still passes through it).
    void step_aside(float offset, float half_width, float from, float to) {
        constexpr float kClear = 1.6f;  // half a car and some slack for the driver
        float edge = w_ / 2 - (mode_ == CourseMode::MR ? 1.3f : 1.1f);
        float l = offset - half_width - kClear, r = offset + half_width + kClear;
        bool l_ok = l >= -edge, r_ok = r <= edge;
        float pick = l_ok && r_ok ? (std::abs(l) <= std::abs(r) ? l : r)
                     : l_ok       ? l
                     : r_ok       ? r
                                  : (offset > 0 ? -edge : edge);
        auto& wp = out_.path.waypoints;
        if (wp.size() > 1 && wp.back() == p_) wp.pop_back();
        for (float along : {from, to}) {
            bl::Vec3 at = p_ + ahead(yaw_) * along + rightward(yaw_) * pick;
            if (wp.empty() || !(wp.back() == at)) wp.push_back(at);
        }
    }
    void step_aside(float offset, float half_width) {
        step_aside(offset, half_width, -kAround / 2, kAround / 2);
    }

    void hurdle(const std::string& base, bl::Vec3 at, bl::Vec3 size, bl::MeshShape::Kind k, bl::Color col) {
        auto& it = add(CourseItem::Role::Hurdle, base);
        it.position = at;
        it.rotation = heading(yaw_);
        it.size = size;
        it.shape = shape(k);
        it.surface = surface(bl::MeshShape::Surface::Hazard);
        it.color = col;
    }
    void gate(CourseItem::Role role, const std::string& base, bl::MeshShape::Kind k, bl::Color col) {
        auto& it = add(role, base);
        it.position = p_ + bl::Vec3{0, kStartPosition.y, 0};
        it.rotation = heading(yaw_);
        it.size = {w_ + 1, 4.5f, 1.5f};
        it.center = {0, 1.5f, 0};
        it.shape = shape(k);
        it.color = col;
    }

    void piece(const Piece& pc) {
        switch (pc.kind) {
            case K::Straight:
                slab(pc.a, 0, yaw_);
                point();
                break;
            case K::Slope:
                slab(pc.a, pc.b, yaw_);
                point();
                break;
            case K::Turn: {
                int n = std::max(1, static_cast<int>(std::ceil(std::abs(pc.a) / 15.0f)));
                float step = pc.a / static_cast<float>(n);
                float chord = 2 * pc.b * std::sin(rad(std::abs(step)) / 2);
                float extra = w_ * std::tan(rad(std::abs(step)) / 2);
                for (int k = 0; k < n; ++k) {
                    slab(chord, 0, yaw_ + step / 2, extra, step);
                    yaw_ += step;
                    point();
                }
                break;
            }
            case K::Gap: {
                bl::Vec3 from = p_;
                p_ += ahead(yaw_) * pc.a + bl::Vec3{0, pc.b, 0};
                if (mode_ == CourseMode::GT) {
                    // A water channel on the ground: a car that falls short lands in it.
                    auto& it = add(CourseItem::Role::Dead, "Water");
                    bl::Vec3 mid = from + ahead(yaw_) * (pc.a / 2);
                    it.position = {mid.x, 0, mid.z};
                    it.rotation = heading(yaw_);
                    it.size = {w_ + 24, 1.2f, std::max(0.5f, pc.a - 1)};  // clear of the landing's edge
                    it.center = {0, 0.3f, 0};
                    it.shape = shape(bl::MeshShape::Kind::Box);
                    it.surface = surface(bl::MeshShape::Surface::Water);
                    it.color = pal_.water;
                }
                along_ += pc.a;
                point();
                break;
            }
            case K::Checkpoint:
                gate(CourseItem::Role::Checkpoint, "CheckPoint", bl::MeshShape::Kind::Ring, pal_.gate);
                out_.items.back().surface = surface(bl::MeshShape::Surface::Glow);
                break;
            case K::Block:
                hurdle("Block", beside(pc.a, 1.0f) + bl::Vec3{0, 0.8f, 0}, {2.0f, 1.6f, 1.6f},
                       bl::MeshShape::Kind::Box, pal_.block);
                step_aside(lateral(pc.a, 1.0f), 1.0f);
                break;
            case K::Saw: {
                hurdle("Saw", beside(pc.a, 0.2f) + bl::Vec3{0, 1.2f, 0}, {0.3f, 3, 3},
                       bl::MeshShape::Kind::Saw, pal_.saw);
                out_.items.back().prop = "SawScript";
                step_aside(lateral(pc.a, 0.2f), 0.15f);
                break;
            }
            case K::Sweeper:
            case K::Windmill: {
                // A bar pivoting at one edge of the road: its reach ends at the centre
                // line, so the other half of the road stays open.
                bool sweeper = pc.kind == K::Sweeper;
                float side = pc.b < 0 ? -1.0f : 1.0f;
                float reach = w_ / 2;
                float height = sweeper ? 0.7f : reach + 0.35f;
                hurdle(sweeper ? "Sweeper" : "Windmill",
                       p_ + rightward(yaw_) * (side * w_ / 2) + bl::Vec3{0, height, 0},
                       {2 * reach, 0.7f, 0.7f}, bl::MeshShape::Kind::Box,
                       sweeper ? pal_.sweeper : pal_.windmill);
                auto& it = out_.items.back();
                it.prop = sweeper ? "RotatorY" : "RotatorZ";
                it.prop_speed = pc.a;
                step_aside(side * w_ / 2, reach);
                break;
            }
            case K::Lift: {
                float low = p_.y + 0.8f, high = p_.y + 5.0f;
                hurdle("Lift", beside(pc.a, 1.1f) + bl::Vec3{0, (low + high) / 2 - p_.y, 0},
                       {2.2f, 1.6f, 1.6f}, bl::MeshShape::Kind::Box, pal_.lift);
                auto& it = out_.items.back();
                it.prop = "UpDown";
                it.prop_speed = pc.b;
                it.prop_min_y = low;
                it.prop_max_y = high;
                step_aside(lateral(pc.a, 1.1f), 1.1f);
                break;
            }
            case K::Pool: {
                float pw = w_ * 0.4f;
                auto& it = add(CourseItem::Role::Dead, "Pool");
                it.position = beside(pc.a, pw / 2) + ahead(yaw_) * (pc.b / 2);
                it.rotation = heading(yaw_);
                it.size = {pw, 1.2f, pc.b};
                it.center = {0, 0.55f, 0};
                it.shape = shape(bl::MeshShape::Kind::Box);
                it.surface = surface(bl::MeshShape::Surface::Water);
                it.color = pal_.water;
                step_aside(lateral(pc.a, pw / 2), pw / 2, -kAround / 2, pc.b);
                break;
            }
        }
    }

    void finish() {
        gate(CourseItem::Role::Finish, "Finish", bl::MeshShape::Kind::Flag, pal_.finish);
        bl::Vec3 line = p_;
        slab(kRunOut, 0, yaw_);
        // The path runs on past the line so that following it crosses the finish.
        out_.path.waypoints.push_back(line + ahead(yaw_) * 12);
        // The display car stands on the run-out, turned towards the finish camera.
        float car_yaw = yaw_ + 150;
        bl::Vec3 car = line + ahead(yaw_) * 25 + bl::Vec3{0, kStartPosition.y, 0};
        auto& placer = out_.items.emplace_back();
        placer.role = CourseItem::Role::CarPlacer;
        placer.name = "CarPlacer";
        placer.position = car;
        placer.rotation = heading(car_yaw);
        auto& cam = out_.items.emplace_back();
        cam.role = CourseItem::Role::FinishCam;
        cam.name = "FinishCam";
        cam.position = car + ahead(car_yaw) * 9 + bl::Vec3{0, 2.5f, 0};
        cam.rotation = heading(car_yaw + 180) * bl::Quat::angle_axis(15, bl::Vec3::right());
    }

    /// The ground under a GT track, the fall under an MR course.
    void surroundings() {
        bl::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const auto& it : out_.items) {
            lo = {std::min(lo.x, it.position.x), std::min(lo.y, it.position.y),
                  std::min(lo.z, it.position.z)};
            hi = {std::max(hi.x, it.position.x), std::max(hi.y, it.position.y),
                  std::max(hi.z, it.position.z)};
        }
        bl::Vec3 mid = (lo + hi) * 0.5f;
        bl::Vec3 extent = hi - lo;
        if (mode_ == CourseMode::GT) {
            auto& g = add(CourseItem::Role::Ground, "Ground");
            g.position = {mid.x, -0.55f, mid.z};
            g.size = {extent.x + 160, 1, extent.z + 160};
            g.shape = shape(bl::MeshShape::Kind::Box);
            g.surface = surface(bl::MeshShape::Surface::Grass);
            g.color = pal_.ground;
        } else {
            auto& f = add(CourseItem::Role::Dead, "Fall");
            f.position = {mid.x, lo.y - 25, mid.z};
            f.size = {extent.x + 200, 4, extent.z + 200};
            f.shape = shape(bl::MeshShape::Kind::Box);
            f.surface = surface(bl::MeshShape::Surface::Void);
            f.color = pal_.abyss;
        }
    }

    CourseMode mode_;
    float w_;
    Palette pal_;
    bl::Vec3 p_;
    float yaw_ = 0;
    float along_ = 0;  // metres of road laid so far
    int count_ = 0;
    CourseLayout out_;
};

}  // namespace

const CourseData& course_data(CourseMode mode, int index) {
    return table(mode)[static_cast<std::size_t>(std::clamp(index, 0, kLevelsPerMode - 1))];
}

CourseLayout layout_course(CourseMode mode, int index) {
    const CourseData& d = course_data(mode, index);
    return Layout(mode, d).run(d);
}

CoursePath course_path(CourseMode mode, int index) { return layout_course(mode, index).path; }

std::string level_name(CourseMode mode, int index) {
    return (mode == CourseMode::GT ? "GT_" : "MR_") + std::to_string(index);
}

}  // namespace scenes
