#include "platform/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/vehicle/vehicle_tuning.h"

namespace bl {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

float flat_length(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

/// The turn in radians between two directions seen from above.
float heading_change(Vec3 a, Vec3 b) {
    // The remainder wraps the difference to half a turn at most: headings 3.1 and -3.1 are 0.08
    // apart, not 6.2.
    float ha = std::atan2(a.x, a.z), hb = std::atan2(b.x, b.z);
    return std::fabs(std::remainder(hb - ha, 2 * std::numbers::pi_v<float>));
}

}  // namespace

Autopilot::Autopilot(const std::vector<Vec3>& waypoints, AutopilotTuning tuning, const GroundProbe& ground)
    : tune_(tuning) {
    // Points within a centimetre of the last one kept are dropped, since so short a segment gives
    // no dependable direction.
    for (Vec3 p : waypoints)
        if (pts_.empty() || (p - pts_.back()).length() > 0.01f) pts_.push_back(p);
    // The other methods read the first and last point unchecked, so the path must hold at least
    // one.
    if (pts_.empty()) pts_.push_back({});
    at_.assign(pts_.size(), 0);
    for (std::size_t i = 1; i < pts_.size(); ++i) at_[i] = at_[i - 1] + (pts_[i] - pts_[i - 1]).length();
    total_ = at_.back();

    // Each waypoint's speed limit from the bend the path makes there.
    limit_.assign(pts_.size(), tune_.cruise);
    for (std::size_t i = 1; i + 1 < pts_.size(); ++i) {
        Vec3 in = pts_[i] - pts_[i - 1], out = pts_[i + 1] - pts_[i];
        float turn = heading_change(in, out);
        if (turn < 1e-3f) continue;
        // A right-angle bend (1.57 rad) between long segments counts as 10 m of arc: radius 6.4 m,
        // so at 7 m/s² the limit is about 6.7 m/s.
        float arc = std::min({flat_length(in), flat_length(out), 10.0f});
        float radius = arc / turn;
        limit_[i] = std::min(limit_[i], std::sqrt(tune_.lateral_accel * radius));
    }
    // Must come last, because the search uses the finished points and distances through point_at.
    if (ground) find_gaps(ground);
}

void Autopilot::find_gaps(const GroundProbe& ground) {
    constexpr float step = 1.0f;
    float open = -1;
    for (float s = step; s < total_ - step; s += step) {
        Vec3 p = point_at(s);
        bool road = ground({p.x, p.y + 1.0f, p.z}).has_value();
        if (!road && open < 0) open = s;
        if (road && open >= 0) {
            Gap g;
            // Steps back to the last sample that had road: holes at 50 to 53 and road at 54 give a
            // gap from 49 to 54.
            g.start = std::max(0.0f, open - step);
            g.end = s;
            Vec3 take_off = point_at(g.start);
            Vec3 before = point_at(std::max(0.0f, g.start - 4));
            Vec3 land = point_at(g.end + 2);  // a little onto the landing, to come down on it
            Vec3 run = take_off - before;
            float angle = std::atan2(run.y, std::max(0.1f, flat_length(run)));
            float reach = flat_length(land - take_off);
            float rise = land.y - take_off.y;
            float c = std::cos(angle);
            // How far the straight take-off line passes above the landing. With a reach of 20 m, a
            // slope of 0.1 and a level landing it is 2 m, which needs 31.5 m/s, or 37.8 with a
            // margin of 1.2. Near zero no speed is worked out, and infinity leaves the plan
            // uncapped.
            float lift = reach * std::tan(angle) - rise;
            // Flight from the lip: rise = reach·tan(a) − g·reach² / (2·v²·cos²(a)).
            g.speed = lift > 0.05f
                          ? std::sqrt(kGravity * reach * reach / (2 * c * c * lift)) * tune_.jump_margin
                          : std::numeric_limits<float>::infinity();
            gaps_.push_back(g);
            open = -1;
        }
    }
}

Vec3 Autopilot::point_at(float s) const {
    if (pts_.size() == 1) return pts_[0];
    if (s <= 0) return pts_[0];
    // Runs on straight past the end, so the look-ahead point stays in front of a car that is
    // finishing.
    if (s >= total_) {
        Vec3 dir = (pts_.back() - pts_[pts_.size() - 2]).normalized();
        return pts_.back() + dir * (s - total_);
    }
    // Finds the first waypoint beyond s; the one before it starts the segment. As s is below
    // total_ here, i + 1 is in range.
    auto it = std::upper_bound(at_.begin(), at_.end(), s);
    std::size_t i = static_cast<std::size_t>(it - at_.begin()) - 1;
    float len = at_[i + 1] - at_[i];
    float t = len > 0 ? (s - at_[i]) / len : 0;
    return pts_[i] + (pts_[i + 1] - pts_[i]) * t;
}

float Autopilot::speed_limit_at(float s) const {
    float wanted = tune_.cruise;
    // The next gap ahead: plan up to its lip only, for nothing brakes in the air.
    const Gap* gap = nullptr;
    for (const Gap& g : gaps_)
        if (g.end > s) {
            gap = &g;
            break;
        }
    // Inside a gap the lip is already behind s, so no waypoint limits the speed there.
    const float horizon = gap ? gap->start : std::numeric_limits<float>::infinity();
    for (std::size_t j = 0; j < pts_.size(); ++j) {
        if (at_[j] < s || at_[j] > horizon) continue;
        // The speed from which planned braking still meets the limit: 7 m/s at 10 m ahead, braking
        // at 5 m/s², allows 12.2 now.
        float v = std::sqrt(limit_[j] * limit_[j] + 2 * tune_.braking * (at_[j] - s));
        wanted = std::min(wanted, v);
    }
    // Near a gap, run up to its take-off speed (turns before it still slow the car).
    if (gap && gap->start - s < tune_.gap_approach) wanted = std::min(wanted, gap->speed);
    return wanted;
}

void Autopilot::project(Vec3 p, bool anywhere) {
    std::size_t lo = 0, hi = pts_.size() - 1;
    // Searching only from one segment back to a few ahead keeps the car from jumping to another
    // stretch where the path passes close to itself.
    if (!anywhere) {
        lo = seg_ > 1 ? seg_ - 1 : 0;
        hi = std::min(pts_.size() - 1, seg_ + 8);
    }
    float best = std::numeric_limits<float>::infinity();
    std::size_t best_seg = seg_;
    float best_s = progress_;
    for (std::size_t i = lo; i < hi; ++i) {
        Vec3 a = pts_[i], d = pts_[i + 1] - pts_[i];
        float len2 = dot(d, d);
        float t = len2 > 0 ? std::clamp(dot(p - a, d) / len2, 0.0f, 1.0f) : 0;
        float dist = (a + d * t - p).length();
        // The millimetre margin leaves a tie at a shared waypoint with the earlier segment.
        if (dist < best - 1e-3f) {
            best = dist;
            best_seg = i;
            best_s = at_[i] + t * (at_[i + 1] - at_[i]);
        }
    }
    if (pts_.size() == 1) best = (p - pts_[0]).length(), best_seg = 0, best_s = 0;
    // The second search covers the whole path and skips this test, so it recurses once at most.
    if (!anywhere && best > tune_.lost_distance) {
        project(p, true);
        return;
    }
    seg_ = best_seg;
    progress_ = best_s;
    // Past the last waypoint the projection stays on the last segment: measure on from it.
    if (pts_.size() > 1 && seg_ + 2 == pts_.size()) {
        Vec3 dir = (pts_.back() - pts_[pts_.size() - 2]).normalized();
        float beyond = dot(p - pts_.back(), dir);
        if (beyond > 0) progress_ = total_ + beyond;
    }
}

void Autopilot::update(const DriveState& car, float dt, DrivingInput& out) {
    project(car.position, !placed_);
    placed_ = true;
    if (progress_ >= total_ - 1.0f) arrived_ = true;

    const Vec3 fwd = car.rotation.rotate(Vec3::forward());
    const float v = dot(car.velocity, fwd);
    // The buttons turn the car at most so hard: aimed too near, it would
    // swing past the line each time it came back to it.
    const bool buttons = car.steering == DriveState::Steering::Buttons;
    const float reach = buttons ? tune_.buttons_lookahead : 1.0f;
    const float look = std::clamp(tune_.lookahead_min + tune_.lookahead_per_speed * reach * std::fabs(v),
                                  tune_.lookahead_min, tune_.lookahead_max * reach);
    const Vec3 aim = point_at(progress_ + look);
    Vec3 local = car.rotation.conjugate().rotate(aim - car.position);
    const float alpha = std::atan2(local.x, std::max(local.z, -1e6f));
    const float dist = std::max(1.0f, std::sqrt(local.x * local.x + local.z * local.z));
    const float wheel_deg = std::atan(2 * car.wheelbase * std::sin(alpha) / dist) * kDegrees;
    const float lock = buttons ? car.key_limit : car.steer_limit;
    steer_ = std::clamp(wheel_deg / std::max(0.5f, lock), -1.0f, 1.0f);
    // In the air the wheels are held straight and the brakes off, to come down straight.
    if (!car.grounded) steer_ = 0;

    wanted_ = std::min({speed_limit_at(progress_), tune_.cruise, car.top_speed});
    // Facing well away from the path: round slowly.
    if (std::fabs(alpha) > 0.8f) wanted_ = std::min(wanted_, 6.0f);

    out.accelerate = out.brake = false;
    if (reversing_ > 0) {
        reversing_ -= dt;
        out.brake = true;
        steer_ = -steer_;
    } else {
        if (v < wanted_ - 0.3f) out.accelerate = true;
        else if (v > wanted_ + 1.5f && car.grounded) out.brake = true;
        const bool pushing = out.accelerate && wanted_ > 3;
        stuck_ = pushing && std::fabs(v) < 1.0f ? stuck_ + dt : 0;
        if (stuck_ > tune_.stuck_time) {
            stuck_ = 0;
            reversing_ = tune_.reverse_time;
        }
    }

    out.tilt = car.steering == DriveState::Steering::Tilt ? steer_ : 0;
    out.wheel = car.steering == DriveState::Steering::Wheel ? steer_ : 0;
    out.stick = 0;
    out.left = out.right = false;
    if (!buttons) {
        buttons_ = owed_ = 0;
        return;
    }
    // The buttons turn the steering at a finite rate. Of pressing right, left
    // or neither, take what leaves the least steering owed: what was wanted
    // so far less what the car got, over each frame about the mean of its
    // steering at the frame's start and end. So the pulses give what is
    // wanted on average, even where one frame holds several steps.
    const KeySteering model;
    const float options[3] = {model.step(buttons_, 0, dt), model.step(buttons_, 1, dt),
                              model.step(buttons_, -1, dt)};
    int pick = 0;
    float best = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
        const float owed = owed_ + (steer_ - (buttons_ + options[k]) / 2) * dt;
        if (std::fabs(owed) < best - 1e-6f) {
            best = std::fabs(owed);
            pick = k;
        }
    }
    owed_ = std::clamp(owed_ + (steer_ - (buttons_ + options[pick]) / 2) * dt, -0.05f, 0.05f);
    buttons_ = options[pick];
    out.right = pick == 1;
    out.left = pick == 2;
}

}  // namespace bl
