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
Piece Rt(float deg, float radius = 35) { return {K::Turn, deg, radius}; }
Piece Lt(float deg, float radius = 35) { return {K::Turn, -deg, radius}; }
Piece Jump(float len, float landing = 0) { return {K::Gap, len, landing}; }
Piece CP() { return {K::Checkpoint, 0, 0}; }
Piece Blk(float x) { return {K::Block, x, 0}; }
Piece Sw(float x) { return {K::Saw, x, 0}; }
Piece Swp(float speed) { return {K::Sweeper, speed, 0}; }
Piece Mill(float speed) { return {K::Windmill, speed, 0}; }
Piece Lift(float x, float speed) { return {K::Lift, x, speed}; }
Piece Pool(float x, float len) { return {K::Pool, x, len}; }

float gt_width(int i) { return 14.0f - 0.25f * static_cast<float>(i); }
float mr_width(int i) { return 9.0f - 0.15f * static_cast<float>(i); }

// GT: a track on the ground. Water (pools and channels jumped from a kicker)
// ends the attempt; obstacles get denser and props faster with the index.
std::array<CourseData, kLevelsPerMode> make_gt() {
    std::array<CourseData, kLevelsPerMode> c;
    c[0].pieces = {S(40), Blk(-0.5f), S(30), Pool(0.7f, 20), S(30), CP(), S(20), Rt(90, 40), S(40), Blk(0.4f), S(40)};
    c[1].pieces = {S(40), Blk(0.5f), S(20), Blk(-0.5f), S(30), CP(), Lt(90, 40), S(30), Pool(-0.6f, 25), S(30),
                   Rt(90, 40), S(40)};
    c[2].pieces = {S(30), Sw(0), S(30), CP(), Rt(60), S(30), Pool(0.6f, 20), S(30), Blk(-0.6f), S(20), Lt(60), S(30),
                   CP(), S(30), Blk(0), S(30)};
    c[3].pieces = {S(40), Blk(0.5f), S(20), Up(10, 1.5f), Jump(10, -1.5f), S(30), CP(), Rt(90), S(30), Sw(-0.4f),
                   S(30), Lt(90), S(40)};
    c[4].pieces = {S(30), Swp(60), S(40), CP(), Lt(45), S(20), Rt(90), S(20), Lt(45), S(30), Pool(0, 10), S(30),
                   Blk(0.6f), S(20), Blk(-0.6f), S(30)};
    c[5].pieces = {S(30), Sw(0.5f), S(15), Sw(-0.5f), S(30), CP(), Up(10, 1.5f), Jump(12, -1.5f), S(30), Rt(120, 30),
                   S(30), Lift(0, 70), S(30), CP(), S(20), Pool(0.6f, 30), S(40)};
    c[6].pieces = {S(30), Blk(-0.6f), S(10), Blk(0.6f), S(10), Blk(0), S(30), CP(), Lt(90, 30), Swp(70), S(40),
                   Rt(90, 30), S(20), Up(10, 1.8f), Jump(12, -1.8f), S(30), CP(), Mill(60), S(40)};
    c[7].pieces = {S(30), Lift(-0.5f, 80), S(15), Lift(0.5f, 80), S(30), CP(), Rt(60), S(20), Lt(120, 30),
                   Pool(0.5f, 20), S(30), Rt(60), S(20), CP(), Up(10, 2), Jump(13, -2), S(20), Sw(0), S(40)};
    c[8].pieces = {S(30), Swp(80), S(30), Sw(0.6f), S(20), CP(), Up(12, 2), Jump(14, -2), S(20), Lt(90, 30), S(20),
                   Blk(0), S(20), Pool(-0.6f, 24), S(30), CP(), Rt(90, 30), Mill(70), S(30), Blk(0.5f), S(30)};
    c[9].pieces = {S(30), Sw(-0.5f), S(10), Sw(0.5f), S(10), Sw(0), S(30), CP(), Rt(45), S(20), Lt(90), S(20),
                   Rt(45), Lift(0, 90), S(30), CP(), Up(12, 2), Jump(14, -2), S(20), Swp(90), S(40)};
    c[10].pieces = {S(30), Pool(-0.6f, 35), S(40), Blk(0.5f), S(20), CP(), Lt(90, 28), S(20), Mill(80), S(30), Rt(90, 28),
                    S(20), Up(12, 2), Jump(15, -2), S(20), CP(), Lift(-0.5f, 90), S(15), Lift(0.5f, 90), S(30),
                    Sw(0), S(30)};
    c[11].pieces = {S(25), Swp(90), S(25), Swp(-90), S(25), CP(), Rt(120, 28), S(20), Blk(-0.5f), S(15), Blk(0.5f),
                    S(15), CP(), Lt(120, 28), S(20), Up(12, 2.2f), Jump(15, -2.2f), S(20), Mill(90), S(30)};
    c[12].pieces = {S(30), Lift(0, 100), S(20), Pool(0.6f, 20), S(30), Sw(-0.5f), S(20), CP(), Lt(60), S(20), Rt(120, 28),
                    S(20), Lt(60), S(20), CP(), Up(12, 2.2f), Jump(16, -2.2f), S(20), Swp(100), S(20), Sw(0.5f),
                    S(30)};
    c[13].pieces = {S(25), Sw(0), S(15), Blk(-0.6f), S(10), Blk(0.6f), S(20), CP(), Up(12, 2.4f), Jump(16, -2.4f),
                    S(20), Rt(90, 26), Mill(100), S(30), CP(), Lt(90, 26), S(20), Lift(-0.5f, 110),
                    S(15), Lift(0.5f, 110), S(20), Pool(0, 12), S(30)};
    c[14].pieces = {S(25), Swp(110), S(25), Sw(-0.6f), S(10), Sw(0.6f), S(20), CP(), Rt(60), S(15), Lt(120, 26),
                    S(15), Rt(60), CP(), S(15), Up(12, 2.4f), Jump(17, -2.4f), S(20), Mill(110), S(25), Blk(0),
                    S(20), Pool(0.6f, 25), S(30)};
    c[15].pieces = {S(25), Lift(0, 120), S(20), Swp(120), S(25), CP(), Lt(90, 25), S(15), Sw(0), S(20), Rt(90, 25),
                    S(15), CP(), Up(12, 2.5f), Jump(17, -2.5f), S(20), Blk(-0.6f), S(10), Blk(0.6f), S(10), Blk(0),
                    S(20), Mill(120), S(30)};
    c[16].pieces = {S(25), Sw(-0.5f), S(10), Sw(0.5f), S(10), Swp(130), S(25), CP(), Rt(120, 25), S(15),
                    Pool(-0.5f, 25), S(30), Lift(0.5f, 130), S(20), CP(), Lt(120, 25), S(15), Up(12, 2.6f),
                    Jump(18, -2.6f), S(20), Mill(130), S(20), Sw(0), S(30)};
    c[17].pieces = {S(25), Mill(140), S(20), Swp(-140), S(20), Lift(0, 140), S(20), CP(), Lt(60), S(15),
                    Rt(120, 24), S(15), Lt(60), CP(), S(15), Up(12, 2.7f), Jump(18, -2.7f), S(15), Sw(-0.5f),
                    S(10), Sw(0.5f), S(15), CP(), Pool(0, 12), S(30)};
    c[18].pieces = {S(25), Swp(150), S(20), Sw(0), S(15), Blk(-0.6f), S(10), Blk(0.6f), S(15), CP(), Rt(90, 24),
                    Mill(150), S(25), Lt(90, 24), S(15), CP(), Up(12, 2.8f), Jump(19, -2.8f), S(15),
                    Lift(-0.5f, 150), S(12), Lift(0.5f, 150), S(15), CP(), Pool(0.6f, 20), S(25), Swp(-150), S(30)};
    for (int i = 0; i < kLevelsPerMode; ++i) c[static_cast<std::size_t>(i)].width = gt_width(i);
    return c;
}

// MR: ramps and jumps over a fall; the fall below is a dead zone. Gaps grow
// longer, roads narrower and the climbs higher with the index.
std::array<CourseData, kLevelsPerMode> make_mr() {
    std::array<CourseData, kLevelsPerMode> c;
    c[0].pieces = {S(40), Up(20, 4), S(20), CP(), Down(20, 4), S(20), Blk(0.5f), S(30), Up(10, 2), Jump(8, -2), S(30)};
    c[1].pieces = {S(30), Rt(90, 30), S(20), Up(12, 3), Jump(8, -3), S(20), CP(), Blk(-0.5f), S(30), Lt(90, 30),
                   S(30)};
    c[2].pieces = {S(30), Up(20, 5), S(15), Jump(9, -1), S(20), CP(), Sw(0.4f), S(20), Down(20, 4), Lt(90, 30),
                   S(20), Up(10, 2), Jump(9, -2), S(30)};
    c[3].pieces = {S(30), Up(25, 6), Jump(10, -2), S(20), CP(), Rt(90, 28), S(20), Swp(50), S(30), Down(15, 4),
                   Up(10, 2), Jump(10, -2), S(30)};
    c[4].pieces = {S(25), Up(12, 3), Jump(10, -1), S(15), Up(12, 3), Jump(10, -1), S(15), CP(), Lt(90, 28), Blk(0),
                   S(25), Rt(90, 28), S(20), Down(20, 4), S(30)};
    c[5].pieces = {S(25), Up(20, 5), S(10), Sw(-0.4f), S(15), Jump(11, -2), S(20), CP(), Rt(60), S(15), Lt(60),
                   Lift(0, 70), S(25), CP(), Up(12, 3), Jump(11, -3), S(30)};
    c[6].pieces = {S(25), Up(15, 4), Jump(11, 0), S(15), Swp(70), S(25), CP(), Lt(90, 26), S(15), Up(12, 3),
                   Jump(12, -3), S(15), CP(), Rt(90, 26), Mill(60), S(30)};
    c[7].pieces = {S(25), Up(25, 7), S(10), Jump(12, -2), S(15), CP(), Sw(0), S(20), Rt(120, 26), S(15),
                   Down(15, 3), Up(12, 3), Jump(12, -3), S(15), CP(), Lift(0.4f, 80), S(30)};
    c[8].pieces = {S(25), Up(12, 3), Jump(12, -1), S(15), Swp(80), S(20), CP(), Lt(90, 25), Up(15, 4), Jump(13, -2),
                   S(15), CP(), Rt(90, 25), Sw(-0.4f), S(15), Sw(0.4f), S(25)};
    c[9].pieces = {S(25), Up(20, 5), Jump(13, -1), S(15), CP(), Mill(80), S(20), Rt(90, 25), S(10), Up(12, 3),
                   Jump(13, -2), S(15), CP(), Lt(90, 25), Lift(0, 90), S(20), Down(15, 4), S(30)};
    c[10].pieces = {S(25), Up(15, 4), Jump(13, 0), S(10), Up(15, 4), Jump(13, -2), S(15), CP(), Swp(90), S(20),
                    Rt(120, 24), S(10), Blk(0.5f), S(20), CP(), Up(12, 3), Jump(14, -3), S(30)};
    c[11].pieces = {S(25), Up(25, 7), S(10), Sw(0), S(15), Jump(14, -2), S(15), CP(), Lt(60), S(10), Rt(120, 24),
                    S(10), Lt(60), Mill(90), S(20), CP(), Up(12, 3), Jump(14, -3), S(30)};
    c[12].pieces = {S(25), Up(12, 3), Jump(14, 0), S(10), Lift(-0.4f, 100), S(15), CP(), Up(15, 4), Jump(15, -2),
                    S(15), Rt(90, 24), Swp(100), S(20), CP(), Lt(90, 24), Down(15, 4), Up(12, 3), Jump(14, -3),
                    S(30)};
    c[13].pieces = {S(25), Up(20, 6), Jump(15, -1), S(15), Sw(-0.4f), S(10), Sw(0.4f), S(15), CP(), Lt(120, 23),
                    S(10), Up(12, 3), Jump(15, -3), S(15), CP(), Mill(100), S(20), Rt(90, 23), S(30)};
    c[14].pieces = {S(25), Up(15, 4), Jump(15, 0), S(10), Swp(110), S(15), Up(15, 4), Jump(15, -2), S(15), CP(),
                    Rt(60), S(10), Lt(60), Lift(0, 110), S(20), CP(), Up(12, 3), Jump(16, -3), S(15), Blk(0),
                    S(25)};
    c[15].pieces = {S(25), Up(25, 7), S(10), Jump(16, -2), S(15), CP(), Mill(110), S(15), Lt(90, 22), Sw(0),
                    S(20), Up(12, 3), Jump(16, -3), S(15), CP(), Rt(90, 22), Swp(120), S(20), Down(15, 4), S(30)};
    c[16].pieces = {S(25), Up(15, 4), Jump(16, 0), S(10), Up(15, 4), Jump(16, -2), S(15), CP(), Lift(-0.4f, 120),
                    S(12), Lift(0.4f, 120), S(15), Rt(120, 22), S(10), CP(), Up(12, 3), Jump(17, -3), S(15),
                    Mill(120), S(30)};
    c[17].pieces = {S(25), Up(25, 7), Jump(17, -1), S(15), Sw(-0.4f), S(10), Sw(0.4f), S(15), CP(), Lt(60), S(10),
                    Rt(120, 22), S(10), Lt(60), Swp(130), S(20), CP(), Up(15, 4), Jump(17, -3), S(15), CP(),
                    Mill(130), S(30)};
    c[18].pieces = {S(25), Up(15, 4), Jump(17, 0), S(10), Up(15, 4), Jump(18, -2), S(15), CP(), Swp(140), S(15),
                    Rt(90, 22), Lift(0, 140), S(20), Lt(90, 22), S(10), CP(), Up(25, 7), Jump(18, -3), S(15),
                    Sw(0), S(15), CP(), Mill(140), S(15), Up(12, 3), Jump(18, -4), S(30)};
    for (int i = 0; i < kLevelsPerMode; ++i) c[static_cast<std::size_t>(i)].width = mr_width(i);
    return c;
}

const std::array<CourseData, kLevelsPerMode>& table(CourseMode mode) {
    static const auto gt = make_gt();
    static const auto mr = make_mr();
    return mode == CourseMode::GT ? gt : mr;
}

constexpr float kPi = 3.14159265358979f;
constexpr float kSlab = 0.4f;     // road thickness, metres
constexpr float kOverlap = 0.3f;  // pieces overlap a little so the joints carry no seam
constexpr float kStartPad = 10;   // road behind and ahead of the start spot
constexpr float kRunOut = 45;     // road beyond the finish line

float rad(float deg) { return deg * kPi / 180.0f; }
bl::Vec3 forward(float yaw) { return {std::sin(rad(yaw)), 0, std::cos(rad(yaw))}; }
bl::Vec3 right(float yaw) { return {std::cos(rad(yaw)), 0, -std::sin(rad(yaw))}; }
bl::Quat heading(float yaw) { return bl::Quat::angle_axis(yaw, bl::Vec3::up()); }

int shape(bl::MeshShape::Kind k) { return static_cast<int>(k); }

struct Palette {
    bl::Color road, road_alt, ground, block, saw, sweeper, windmill, lift, water, gate, finish, abyss;
};
const Palette kGt{{0.24f, 0.25f, 0.29f, 1}, {0.31f, 0.32f, 0.36f, 1}, {0.36f, 0.62f, 0.31f, 1},
                  {0.96f, 0.52f, 0.12f, 1}, {0.82f, 0.83f, 0.88f, 1}, {0.86f, 0.22f, 0.24f, 1},
                  {0.58f, 0.32f, 0.86f, 1}, {0.98f, 0.84f, 0.18f, 1}, {0.16f, 0.47f, 0.92f, 0.75f},
                  {0.18f, 0.86f, 0.9f, 0.6f}, {0.96f, 0.96f, 0.96f, 1}, {0.08f, 0.08f, 0.14f, 1}};
const Palette kMr{{0.34f, 0.42f, 0.62f, 1}, {0.93f, 0.45f, 0.38f, 1}, {0.36f, 0.62f, 0.31f, 1},
                  {0.96f, 0.52f, 0.12f, 1}, {0.82f, 0.83f, 0.88f, 1}, {0.86f, 0.22f, 0.24f, 1},
                  {0.58f, 0.32f, 0.86f, 1}, {0.98f, 0.84f, 0.18f, 1}, {0.16f, 0.47f, 0.92f, 0.75f},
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
        if (out_.path.waypoints.empty() || !(out_.path.waypoints.back() == p_)) out_.path.waypoints.push_back(p_);
    }
    CourseItem& add(CourseItem::Role role, const std::string& base) {
        CourseItem it;
        it.role = role;
        it.name = base + "_" + std::to_string(++count_);
        out_.items.push_back(std::move(it));
        return out_.items.back();
    }
    /// A road slab from the current point along `yaw`, `len` ahead and `rise` up.
    void slab(float len, float rise, float yaw, float extra = 0) {
        float pitch = std::atan2(rise, len) * 180.0f / kPi;
        bl::Quat rot = heading(yaw) * bl::Quat::angle_axis(-pitch, bl::Vec3::right());
        bl::Vec3 normal = rot.rotate(bl::Vec3::up());
        bl::Vec3 mid = p_ + forward(yaw) * (len / 2) + bl::Vec3{0, rise / 2, 0};
        auto& it = add(CourseItem::Role::Road, "Road");
        it.position = mid - normal * (kSlab / 2);
        it.rotation = rot;
        it.size = {w_, kSlab, std::sqrt(len * len + rise * rise) + kOverlap + extra};
        it.shape = shape(bl::MeshShape::Kind::Box);
        it.color = rise != 0 ? pal_.road_alt : pal_.road;
        p_ += forward(yaw) * len + bl::Vec3{0, rise, 0};
    }
    float lateral(float x, float half_width) const {
        return std::clamp(x, -1.0f, 1.0f) * std::max(0.0f, w_ / 2 - half_width);
    }
    bl::Vec3 beside(float x, float half_width) const { return p_ + right(yaw_) * lateral(x, half_width); }
    /// A path point beside a fixed obstacle or pool that spans `half_width` either
    /// side of `offset` (metres right of the centre line): the nearer side of the
    /// centre line that leaves a car room, `along` metres ahead.
    void step_aside(float offset, float half_width, float along = 0) {
        constexpr float kClear = 1.35f;  // half a car and a margin
        float edge = w_ / 2 - 1.0f;
        float l = offset - half_width - kClear, r = offset + half_width + kClear;
        bool l_ok = l >= -edge, r_ok = r <= edge;
        float pick = l_ok && r_ok ? (std::abs(l) <= std::abs(r) ? l : r)
                     : l_ok       ? l
                     : r_ok       ? r
                                  : (offset > 0 ? -edge : edge);
        bl::Vec3 at = p_ + forward(yaw_) * along + right(yaw_) * pick;
        // The centre point at the obstacle itself gives way to the point beside it
        // (a gate there spans the whole road, so the path still passes through it).
        auto& wp = out_.path.waypoints;
        if (along == 0 && wp.size() > 1 && wp.back() == p_) wp.back() = at;
        else if (!(wp.back() == at)) wp.push_back(at);
    }
    void hurdle(const std::string& base, bl::Vec3 at, bl::Vec3 size, bl::MeshShape::Kind k, bl::Color col) {
        auto& it = add(CourseItem::Role::Hurdle, base);
        it.position = at;
        it.rotation = heading(yaw_);
        it.size = size;
        it.shape = shape(k);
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
                    slab(chord, 0, yaw_ + step / 2, extra);
                    yaw_ += step;
                    point();
                }
                break;
            }
            case K::Gap: {
                bl::Vec3 from = p_;
                p_ += forward(yaw_) * pc.a + bl::Vec3{0, pc.b, 0};
                if (mode_ == CourseMode::GT) {
                    // A water channel on the ground: a car that falls short lands in it.
                    auto& it = add(CourseItem::Role::Dead, "Water");
                    bl::Vec3 mid = from + forward(yaw_) * (pc.a / 2);
                    it.position = {mid.x, 0, mid.z};
                    it.rotation = heading(yaw_);
                    it.size = {w_ + 24, 1.2f, std::max(0.5f, pc.a - 1)};  // clear of the landing's edge
                    it.center = {0, 0.3f, 0};
                    it.shape = shape(bl::MeshShape::Kind::Box);
                    it.color = pal_.water;
                }
                point();
                break;
            }
            case K::Checkpoint:
                gate(CourseItem::Role::Checkpoint, "CheckPoint", bl::MeshShape::Kind::Ring, pal_.gate);
                break;
            case K::Block:
                hurdle("Block", beside(pc.a, 1.25f) + bl::Vec3{0, 0.8f, 0}, {2.5f, 1.6f, 1.6f},
                       bl::MeshShape::Kind::Box, pal_.block);
                step_aside(lateral(pc.a, 1.25f), 1.25f);
                break;
            case K::Saw: {
                hurdle("Saw", beside(pc.a, 0.2f) + bl::Vec3{0, 1.2f, 0}, {0.3f, 3, 3}, bl::MeshShape::Kind::Saw,
                       pal_.saw);
                out_.items.back().prop = "SawScript";
                step_aside(lateral(pc.a, 0.2f), 0.15f);
                break;
            }
            case K::Sweeper: {
                hurdle("Sweeper", p_ + bl::Vec3{0, 0.7f, 0}, {w_ * 0.85f, 0.7f, 0.7f}, bl::MeshShape::Kind::Box,
                       pal_.sweeper);
                out_.items.back().prop = "RotatorY";
                out_.items.back().prop_speed = pc.a;
                break;
            }
            case K::Windmill: {
                float arm = w_ * 0.85f;
                hurdle("Windmill", p_ + bl::Vec3{0, arm / 2 + 0.35f, 0}, {arm, 0.7f, 0.7f}, bl::MeshShape::Kind::Box,
                       pal_.windmill);
                out_.items.back().prop = "RotatorZ";
                out_.items.back().prop_speed = pc.a;
                break;
            }
            case K::Lift: {
                float low = p_.y + 0.8f, high = p_.y + 5.0f;
                hurdle("Lift", beside(pc.a, 1.5f) + bl::Vec3{0, (low + high) / 2 - p_.y, 0}, {3, 1.6f, 1.6f},
                       bl::MeshShape::Kind::Box, pal_.lift);
                auto& it = out_.items.back();
                it.prop = "UpDown";
                it.prop_speed = pc.b;
                it.prop_min_y = low;
                it.prop_max_y = high;
                break;
            }
            case K::Pool: {
                float pw = w_ * 0.45f;
                auto& it = add(CourseItem::Role::Dead, "Pool");
                it.position = beside(pc.a, pw / 2) + forward(yaw_) * (pc.b / 2);
                it.rotation = heading(yaw_);
                it.size = {pw, 1.2f, pc.b};
                it.center = {0, 0.55f, 0};
                it.shape = shape(bl::MeshShape::Kind::Box);
                it.color = pal_.water;
                step_aside(lateral(pc.a, pw / 2), pw / 2);
                step_aside(lateral(pc.a, pw / 2), pw / 2, pc.b);
                break;
            }
        }
    }

    void finish() {
        gate(CourseItem::Role::Finish, "Finish", bl::MeshShape::Kind::Flag, pal_.finish);
        bl::Vec3 line = p_;
        slab(kRunOut, 0, yaw_);
        // The path runs on past the line so that following it crosses the finish.
        out_.path.waypoints.push_back(line + forward(yaw_) * 12);
        // The display car stands on the run-out, turned towards the finish camera.
        float car_yaw = yaw_ + 150;
        bl::Vec3 car = line + forward(yaw_) * 25 + bl::Vec3{0, kStartPosition.y, 0};
        auto& placer = out_.items.emplace_back();
        placer.role = CourseItem::Role::CarPlacer;
        placer.name = "CarPlacer";
        placer.position = car;
        placer.rotation = heading(car_yaw);
        auto& cam = out_.items.emplace_back();
        cam.role = CourseItem::Role::FinishCam;
        cam.name = "FinishCam";
        cam.position = car + forward(car_yaw) * 9 + bl::Vec3{0, 2.5f, 0};
        cam.rotation = heading(car_yaw + 180) * bl::Quat::angle_axis(15, bl::Vec3::right());
    }

    /// The ground under a GT track, the fall under an MR course.
    void surroundings() {
        bl::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const auto& it : out_.items) {
            lo = {std::min(lo.x, it.position.x), std::min(lo.y, it.position.y), std::min(lo.z, it.position.z)};
            hi = {std::max(hi.x, it.position.x), std::max(hi.y, it.position.y), std::max(hi.z, it.position.z)};
        }
        bl::Vec3 mid = (lo + hi) * 0.5f;
        bl::Vec3 extent = hi - lo;
        if (mode_ == CourseMode::GT) {
            auto& g = add(CourseItem::Role::Ground, "Ground");
            g.position = {mid.x, -0.55f, mid.z};
            g.size = {extent.x + 160, 1, extent.z + 160};
            g.shape = shape(bl::MeshShape::Kind::Box);
            g.color = pal_.ground;
        } else {
            auto& f = add(CourseItem::Role::Dead, "Fall");
            f.position = {mid.x, lo.y - 25, mid.z};
            f.size = {extent.x + 200, 4, extent.z + 200};
            f.shape = shape(bl::MeshShape::Kind::Box);
            f.color = pal_.abyss;
        }
    }

    CourseMode mode_;
    float w_;
    Palette pal_;
    bl::Vec3 p_;
    float yaw_ = 0;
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
