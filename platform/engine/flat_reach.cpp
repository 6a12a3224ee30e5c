/*
 * Tests whether a point is near a polyline in the x-z plane. The constructor files each segment's
 * index under the grid cells its bounding box covers; `within` takes candidates from the cells
 * around a point and lets the exact distance decide. Both go through `cell`, which divides by
 * `reach_`, so that is set first.
 */
#include "platform/engine/flat_reach.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bl {

namespace {

/// Squared distance from (px, pz) to the segment, seen from above.
float distance2(float px, float pz, float ax, float az, float bx, float bz) {
    const float dx = bx - ax, dz = bz - az;
    const float len2 = dx * dx + dz * dz;
    // A zero-length segment gives t = 0, so the distance is to its one point.
    float t = len2 > 0 ? ((px - ax) * dx + (pz - az) * dz) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = ax + dx * t - px, ez = az + dz * t - pz;
    return ex * ex + ez * ez;
}

}  // namespace

// Rounds down, not toward zero: with a reach of 2, -0.5 falls in cell -1 and 0.5 in cell 0.
std::int64_t FlatReach::cell(float v) const { return static_cast<std::int64_t>(std::floor(v / reach_)); }

FlatReach::FlatReach(const std::vector<Vec3>& line, float reach) : reach_(reach) {
    assert(reach > 0 && "FlatReach needs a reach above 0");
    assert(!line.empty() && "FlatReach needs a line of at least one point");
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Vec3 a = line[i], b = i + 1 < line.size() ? line[i + 1] : line[i];
        // Three points make two segments; a lone point becomes a segment from itself to itself.
        if (i + 1 < line.size() || line.size() == 1) segments_.push_back({a.x, a.z, b.x, b.z});
    }
    for (std::uint32_t s = 0; s < segments_.size(); ++s) {
        const Segment& g = segments_[s];
        // Every cell the segment's box touches: a point within the reach of
        // the segment lies in one of those or their neighbours.
        for (std::int64_t cx = cell(std::min(g.ax, g.bx)); cx <= cell(std::max(g.ax, g.bx)); ++cx)
            for (std::int64_t cz = cell(std::min(g.az, g.bz)); cz <= cell(std::max(g.az, g.bz)); ++cz)
                cells_[key(cx, cz)].push_back(s);
    }
}

bool FlatReach::within(Vec3 p) const {
    // A default-built object has reach 0 and answers false before `cell` could divide by it.
    if (reach_ <= 0 || !std::isfinite(p.x) || !std::isfinite(p.z)) return false;
    const std::int64_t cx = cell(p.x), cz = cell(p.z);
    const float r2 = reach_ * reach_;
    for (std::int64_t x = cx - 1; x <= cx + 1; ++x)
        for (std::int64_t z = cz - 1; z <= cz + 1; ++z) {
            // Distant cells may share a key; that only adds candidates, which the distance test
            // rejects.
            auto it = cells_.find(key(x, z));
            if (it == cells_.end()) continue;
            for (std::uint32_t s : it->second) {
                const Segment& g = segments_[s];
                if (distance2(p.x, p.z, g.ax, g.az, g.bx, g.bz) <= r2) return true;
            }
        }
    return false;
}

}  // namespace bl
