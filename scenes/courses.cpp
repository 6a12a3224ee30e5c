#include "scenes/courses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/engine/flat_reach.h"
#include "platform/io/content_hash.h"
#include "platform/render/mesh_shape.h"

namespace scenes {

std::string_view piece_word(Piece::Kind kind) {
    switch (kind) {
        case Piece::Kind::Straight: return "straight";
        case Piece::Kind::Slope: return "slope";
        case Piece::Kind::Turn: return "turn";
        case Piece::Kind::Gap: return "gap";
        case Piece::Kind::Checkpoint: return "checkpoint";
        case Piece::Kind::Block: return "block";
        case Piece::Kind::Saw: return "saw";
        case Piece::Kind::Sweeper: return "sweeper";
        case Piece::Kind::Windmill: return "windmill";
        case Piece::Kind::Lift: return "lift";
        case Piece::Kind::Pool: return "pool";
    }
    return "piece";
}

namespace {

using K = Piece::Kind;

constexpr float kPi = 3.14159265358979f;
// The path steps aside this far before and after an obstacle, metres (the
// shipped courses leave 16 m of straight road either side of one).
constexpr float kAside = 8;
constexpr float kSlab = 0.4f;           // road thickness, metres
constexpr float kOverlap = 0.3f;        // pieces overlap a little so the joints carry no seam
constexpr float kStartPad = 10;         // road behind and ahead of the start spot
constexpr float kRunOut = 45;           // road beyond the finish line
constexpr float kDrawnOverlap = 0.02f;  // metres: enough to close a crack between drawn pieces
// A gate counts a car that flies through it: its trigger reaches from just
// below the road to well above what any jump reaches.
constexpr float kGateBelow = 1, kGateReach = 40;
constexpr float kWaterDepth = 0.04f;  // a surface on the road, not a block on it
constexpr float kFloorBelow = 4;      // this far under the lowest road a car has left the world
constexpr float kDropSeen = 60;       // the bottom of an MR fall, far enough down to read as a drop
constexpr float kGirder = 2.5f;       // depth of what carries an MR road
constexpr const char* kInTheWater = "IN THE WATER";
constexpr const char* kFellOff = "FELL OFF";
// The playable ground ends this many metres beyond the road's edges, at a hedge.
constexpr float kEdgeMargin = 30;
constexpr float kHedgeBeyond = 2.5f;  // metres from where the ground ends to the hedge's middle
constexpr float kHedgeHigh = 1.8f, kHedgeThick = 1.4f;
constexpr bl::Color kHedge{0.15f, 0.33f, 0.15f, 1};
constexpr const char* kOutOfBounds = "OUT OF BOUNDS";

float rad(float deg) { return deg * kPi / 180.0f; }
bl::Vec3 ahead(float yaw) { return {std::sin(rad(yaw)), 0, std::cos(rad(yaw))}; }
bl::Vec3 rightward(float yaw) { return {std::cos(rad(yaw)), 0, -std::sin(rad(yaw))}; }
bl::Quat heading(float yaw) { return bl::Quat::angle_axis(yaw, bl::Vec3::up()); }

int shape(bl::MeshShape::Kind k) { return static_cast<int>(k); }
int surface(bl::MeshShape::Surface s) { return static_cast<int>(s); }

struct Palette {
    bl::Color road, road_alt, ground, block, saw, sweeper, windmill, lift, water, gate, finish, abyss, girder;
};
const Palette kGt{{0.24f, 0.25f, 0.29f, 1},   {0.31f, 0.32f, 0.36f, 1}, {0.36f, 0.62f, 0.31f, 1},
                  {0.96f, 0.52f, 0.12f, 1},   {0.82f, 0.83f, 0.88f, 1}, {0.86f, 0.22f, 0.24f, 1},
                  {0.58f, 0.32f, 0.86f, 1},   {0.98f, 0.84f, 0.18f, 1}, {0.16f, 0.47f, 0.92f, 0.75f},
                  {0.18f, 0.86f, 0.9f, 0.6f}, {0.96f, 0.96f, 0.96f, 1}, {0.08f, 0.08f, 0.14f, 1},
                  {0.2f, 0.21f, 0.25f, 1}};
const Palette kMr{{0.34f, 0.42f, 0.62f, 1},   {0.93f, 0.45f, 0.38f, 1}, {0.36f, 0.62f, 0.31f, 1},
                  {0.96f, 0.52f, 0.12f, 1},   {0.82f, 0.83f, 0.88f, 1}, {0.86f, 0.22f, 0.24f, 1},
                  {0.58f, 0.32f, 0.86f, 1},   {0.98f, 0.84f, 0.18f, 1}, {0.16f, 0.47f, 0.92f, 0.75f},
                  {0.18f, 0.86f, 0.9f, 0.6f}, {0.96f, 0.96f, 0.96f, 1}, {0.1f, 0.09f, 0.18f, 1},
                  {0.2f, 0.22f, 0.32f, 1}};

/// Lays the pieces along the path, keeping the point and heading of the road.
class Layout {
public:
    explicit Layout(const CourseData& d)
        : mode_(d.mode), w_(d.width), pal_(d.mode == CourseMode::GT ? kGt : kMr) {}

    CourseLayout run(const CourseData& d) {
        waypoint({0, 0, 0});
        p_ = {0, 0, -kStartPad};
        slab(2 * kStartPad, 0, yaw_);
        point();
        for (piece_ = 0; static_cast<std::size_t>(piece_) < d.pieces.size(); ++piece_)
            piece(d.pieces[static_cast<std::size_t>(piece_)]);
        finish();
        surroundings();
        out_.path.time_limit_s = 59;
        return std::move(out_);
    }

private:
    void waypoint(bl::Vec3 at) {
        out_.path.waypoints.push_back(at);
        out_.path.pieces.push_back(piece_);
    }
    void point() {
        if (out_.path.waypoints.empty() || !(out_.path.waypoints.back() == p_)) waypoint(p_);
    }
    CourseItem& add(CourseItem::Role role, const std::string& base) {
        CourseItem it;
        it.role = role;
        it.piece = finished_ ? -1 : piece_;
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
        // Where the pitch changes the two slabs meet edge to edge: overlapping
        // there, one would stand a lip above the other that stops a slow car.
        float near = kOverlap / 2;
        if (last_slab_ && last_end_ == p_ && std::fabs(pitch - last_pitch_) > 0.01f) {
            near = 0;
            CourseItem& prev = out_.items[*last_slab_];
            prev.collider_size.z -= kOverlap / 2;
            prev.collider_center.z -= kOverlap / 4;
        }
        last_slab_ = out_.items.size();
        last_pitch_ = pitch;
        auto& it = add(CourseItem::Role::Road, "Road");
        it.position = mid - normal * (kSlab / 2);
        it.rotation = rot;
        const float length = std::sqrt(len * len + rise * rise);
        // Drawn to its true length, its ends cut along the bend: the overlap
        // that keeps the colliders joined would show as a seam.
        it.size = {w_, kSlab, length + kDrawnOverlap};
        it.collider_size = {w_, kSlab, length + near + kOverlap / 2 + extra};
        it.collider_center = {0, 0, (kOverlap / 2 - near) / 2};
        it.mitre = mitre;
        it.along = along_;
        it.shape = shape(bl::MeshShape::Kind::Box);
        it.surface =
            surface(mode_ == CourseMode::GT ? bl::MeshShape::Surface::Road : bl::MeshShape::Surface::Bridge);
        it.color = rise != 0 ? pal_.road_alt : pal_.road;
        if (mode_ == CourseMode::MR) {
            // A deep girder under a road in the air: its edge reads as a drop.
            CourseItem road = it;
            // Named after its road, so that the other pieces keep their numbers.
            auto& under = out_.items.emplace_back();
            under.role = CourseItem::Role::Scenery;
            under.piece = road.piece;
            under.name = "Girder_" + std::to_string(count_);
            under.position = road.position - normal * (kSlab / 2 + kGirder / 2);
            under.rotation = road.rotation;
            // As long as the collider, so that the girders of a bend close up under it.
            under.size = {w_ * 0.96f, kGirder, road.collider_size.z};
            under.center = road.collider_center;
            under.shape = road.shape;
            under.color = pal_.girder;
        }
        if (centre_.empty()) centre_.push_back(p_);
        p_ += ahead(yaw) * len + bl::Vec3{0, rise, 0};
        along_ += length;
        last_end_ = p_;
        centre_.push_back(p_);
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
        if (wp.size() > 1 && wp.back() == p_) {
            wp.pop_back();
            out_.path.pieces.pop_back();
        }
        for (float along : {from, to}) {
            bl::Vec3 at = p_ + ahead(yaw_) * along + rightward(yaw_) * pick;
            if (wp.empty() || !(wp.back() == at)) waypoint(at);
        }
    }
    void step_aside(float offset, float half_width) { step_aside(offset, half_width, -kAside, kAside); }

    void hurdle(const std::string& base, bl::Vec3 at, bl::Vec3 size, bl::MeshShape::Kind k, bl::Color col) {
        auto& it = add(CourseItem::Role::Hurdle, base);
        it.position = at;
        it.rotation = heading(yaw_);
        it.size = size;
        it.shape = shape(k);
        it.surface = surface(bl::MeshShape::Surface::Hazard);
        it.color = col;
    }
    CourseItem& gate(CourseItem::Role role, const std::string& base, bl::MeshShape::Kind k, bl::Color col) {
        auto& it = add(role, base);
        it.position = p_ + bl::Vec3{0, kStartPosition.y, 0};
        it.rotation = heading(yaw_);
        it.size = {w_ + 1, 4.5f, 1.5f};
        it.center = {0, 1.5f, 0};
        const float bottom = -kStartPosition.y - kGateBelow, top = -kStartPosition.y + kGateReach;
        it.collider_size = {w_ + 1, top - bottom, 1.5f};
        it.collider_center = {0, (top + bottom) / 2, 0};
        it.shape = shape(k);
        it.color = col;
        return it;
    }
    /// A water surface level with the road at `at` (its centre, on the road);
    /// its trigger reaches a little under and over it, so that a car driving
    /// or landing in it touches it.
    void water(const std::string& base, bl::Vec3 at, float width, float length) {
        auto& it = add(CourseItem::Role::Dead, base);
        it.position = at;
        it.rotation = heading(yaw_);
        it.size = {width, kWaterDepth, length};
        it.center = {0, kWaterDepth / 2, 0};
        it.collider_size = {width, 1.4f, length};
        it.collider_center = {0, 0.3f, 0};
        it.shape = shape(bl::MeshShape::Kind::Water);
        it.color = pal_.water;
        it.cause = kInTheWater;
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
                    // A water channel in the ground: a car that falls short lands in it.
                    bl::Vec3 mid = from + ahead(yaw_) * (pc.a / 2);
                    water("Water", {mid.x, 0, mid.z}, w_ + 24,
                          std::max(0.5f, pc.a - 1));  // clear of the landing's edge
                }
                along_ += pc.a;
                centre_.push_back(p_);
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
                water("Pool", beside(pc.a, pw / 2) + ahead(yaw_) * (pc.b / 2), pw, pc.b);
                step_aside(lateral(pc.a, pw / 2), pw / 2, -kAside, pc.b);
                break;
            }
        }
    }

    void finish() {
        finished_ = true;  // piece_ is now the number of pieces: the finish
        // The flag's pole and the far end of its cloth stand on two solid
        // pillars just off the road, one either side.
        const float post = w_ / 2 + 0.3f;
        auto& flag = gate(CourseItem::Role::Finish, "Finish", bl::MeshShape::Kind::Flag, pal_.finish);
        flag.size.x = 2 * post / 0.95f;  // the pole stands at 0.45 of the flag's width left of its middle
        flag.center.x = post - flag.size.x / 2;
        for (float side : {-1.0f, 1.0f}) {
            auto& it = add(CourseItem::Role::Pillar, "FinishPillar");
            it.position = p_ + rightward(yaw_) * (side * post) + bl::Vec3{0, 2.3f, 0};
            it.rotation = heading(yaw_);
            it.size = {0.5f, 4.6f, 0.5f};
            it.shape = shape(bl::MeshShape::Kind::Cylinder);
            it.color = pal_.finish;
        }
        bl::Vec3 line = p_;
        slab(kRunOut, 0, yaw_);
        // The path runs on past the line so that following it crosses the finish.
        waypoint(line + ahead(yaw_) * 12);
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

    /// The ground under a GT track, the fall under an MR course, and the floor
    /// below which a car has left the world.
    void surroundings() {
        float lowest = 0;  // the lowest road surface
        for (const bl::Vec3& w : out_.path.waypoints) lowest = std::min(lowest, w.y);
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
            edge();
        } else {
            auto& f = add(CourseItem::Role::Scenery, "Fall");
            f.position = {mid.x, std::min(lo.y, lowest) - kDropSeen, mid.z};
            f.size = {extent.x + 2000, 4, extent.z + 2000};  // its edge lies beyond the fog
            f.shape = shape(bl::MeshShape::Kind::Box);
            f.surface = surface(bl::MeshShape::Surface::Void);
            f.color = pal_.abyss;
        }
        auto& v = add(CourseItem::Role::Void, "Void");
        v.position = {mid.x, lowest - kFloorBelow, mid.z};
        v.cause = kFellOff;
    }

    /// Where the ground ends, some way off the road all round: a car beyond
    /// has left the world; a hedge a little farther out shows where.
    void edge() {
        if (centre_.empty()) return;
        const float reach = w_ / 2 + kEdgeMargin;
        auto& e = add(CourseItem::Role::Edge, "Edge");
        e.position = centre_.front();
        e.edge_line = centre_;
        e.edge_reach = reach;
        e.cause = kOutOfBounds;
        hedges(reach + kHedgeBeyond);
    }

    /// The hedge `d` metres out from the centre line on both sides and round
    /// both ends: the line's offsets, joined at its bends and left out where
    /// they come nearer the road than `d` (inside a bend); straight runs, each
    /// one box.
    void hedges(float d) {
        std::vector<bl::Vec3> line;
        for (bl::Vec3 c : centre_)
            if (line.empty() || flat(c - line.back()) > 0.01f) line.push_back({c.x, 0, c.z});
        if (line.size() < 2) return;
        // A join round a bend sags inward by a little (a bend turns at most 15
        // degrees a piece): what lies this near the road is inside it.
        const bl::FlatReach near(line, d - 1.0f);
        auto dir = [](bl::Vec3 a, bl::Vec3 b) { return bl::Vec3{b.x - a.x, 0, b.z - a.z}.normalized(); };
        auto side = [](bl::Vec3 v) { return bl::Vec3{v.z, 0, -v.x}; };  // to the right of v
        // The line carried on beyond both ends, so that the hedge closes round them.
        line.insert(line.begin(), line.front() - dir(line[0], line[1]) * d);
        line.push_back(line.back() + dir(line[line.size() - 2], line.back()) * d);
        std::vector<std::pair<bl::Vec3, bl::Vec3>> runs;
        auto lay = [&](bl::Vec3 a, bl::Vec3 b) {
            const float len = flat(b - a);
            const int n = std::max(1, static_cast<int>(std::ceil(len)));
            bool open = false;
            bl::Vec3 from;
            for (int k = 0; k <= n; ++k) {
                const bl::Vec3 at = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
                const bool keep = !near.within(at);
                if (keep && !open) from = at, open = true;
                if (open && (!keep || k == n)) {
                    const bl::Vec3 to =
                        keep ? at : a + (b - a) * (static_cast<float>(k - 1) / static_cast<float>(n));
                    open = false;
                    if (flat(to - from) < 0.5f) continue;
                    // Straight on from the run before: one longer run.
                    if (!runs.empty() && flat(runs.back().second - from) < 0.05f &&
                        dot(dir(runs.back().first, runs.back().second), dir(from, to)) > 0.9999f)
                        runs.back().second = to;
                    else runs.emplace_back(from, to);
                }
            }
        };
        for (float s : {-1.0f, 1.0f}) {
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                const bl::Vec3 n = side(dir(line[i], line[i + 1])) * (s * d);
                lay(line[i] + n, line[i + 1] + n);
                if (i + 2 < line.size())  // round the bend to the next piece's offset
                    lay(line[i + 1] + n, line[i + 1] + side(dir(line[i + 1], line[i + 2])) * (s * d));
            }
        }
        for (std::size_t end : {std::size_t{0}, line.size() - 1}) {
            const bl::Vec3 n = side(end == 0 ? dir(line[0], line[1]) : dir(line[end - 1], line[end])) * d;
            lay(line[end] + n, line[end] - n);
        }
        for (const auto& [a, b] : runs) {
            auto& h = add(CourseItem::Role::Hedge, "Hedge");
            const bl::Vec3 along = b - a;
            h.position = (a + b) * 0.5f + bl::Vec3{0, kHedgeHigh / 2 - 0.05f, 0};
            h.rotation = heading(std::atan2(along.x, along.z) * 180 / kPi);
            // A little longer, so that the runs of a bend meet.
            h.size = {kHedgeThick, kHedgeHigh, flat(along) + kHedgeThick};
            h.shape = shape(bl::MeshShape::Kind::Box);
            h.color = kHedge;
        }
    }
    static float flat(bl::Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

    std::optional<std::size_t> last_slab_;  // the latest road slab, and where it ends
    bl::Vec3 last_end_;
    float last_pitch_ = 0;
    CourseMode mode_;
    float w_;
    Palette pal_;
    bl::Vec3 p_;
    float yaw_ = 0;
    float along_ = 0;  // metres of road laid so far
    int count_ = 0;
    int piece_ = -1;  // the piece being laid: -1 the start pad
    bool finished_ = false;
    std::vector<bl::Vec3> centre_;  // the road's centre line, from the start pad's back on
    CourseLayout out_;
};

}  // namespace

CourseLayout layout_course(const CourseData& course) { return Layout(course).run(course); }

std::string layout_hash(const CourseLayout& layout) {
    bl::ContentHash h;
    h.u64(layout.items.size());
    for (const CourseItem& it : layout.items) {
        h.i32(static_cast<int>(it.role)).text(it.name);
        for (float v :
             {it.position.x, it.position.y, it.position.z, it.rotation.x, it.rotation.y, it.rotation.z,
              it.rotation.w, it.size.x, it.size.y, it.size.z, it.center.x, it.center.y, it.center.z})
            h.f32(v);
        h.text(it.prop).f32(it.prop_speed).f32(it.prop_min_y).f32(it.prop_max_y);
        if (it.role == CourseItem::Role::Edge) {
            h.f32(it.edge_reach).u64(it.edge_line.size());
            for (bl::Vec3 p : it.edge_line) h.f32(p.x).f32(p.y).f32(p.z);
        }
    }
    h.f32(layout.path.time_limit_s);
    return h.hex();
}

std::string level_name(CourseMode mode, int index) {
    return (mode == CourseMode::GT ? "GT_" : "MR_") + std::to_string(index);
}

}  // namespace scenes
