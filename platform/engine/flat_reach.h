#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"

namespace bl {

/// Whether points lie within a reach of a line of points, seen from above
/// (heights left out): the line's segments kept in square cells as wide as
/// the reach, so that a question looks at the nine cells round the point
/// only, however long the line. Built once; asking allocates nothing.
class FlatReach {
public:
    FlatReach() = default;
    /// `line`: the points in order (at least one); `reach`: metres, above 0.
    FlatReach(const std::vector<Vec3>& line, float reach);

    /// Whether `p` lies within the reach of the line.
    bool within(Vec3 p) const;
    float reach() const { return reach_; }

private:
    static std::int64_t key(std::int64_t cx, std::int64_t cz) { return cx * 2654435761LL ^ cz; }
    std::int64_t cell(float v) const;

    struct Segment {
        float ax, az, bx, bz;
    };
    std::vector<Segment> segments_;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells_;
    float reach_ = 0;
};

}  // namespace bl
