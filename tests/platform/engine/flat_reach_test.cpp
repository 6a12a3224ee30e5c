#include "platform/engine/flat_reach.h"

#include <gtest/gtest.h>

#include <limits>

namespace bl {
namespace {

// An L seen from above: 300 m up z, then 200 m along x; the heights do not count.
TEST(FlatReach, TellsPointsWithinTheReachOfALineFromThoseBeyond) {
    const FlatReach l({{0, 0, 0}, {0, 5, 300}, {200, -20, 300}}, 10);
    struct Case {
        Vec3 p;
        bool within;
    } cases[] = {
        {{0, 0, 0}, true},                                   // on it
        {{9.9f, 0, 150}, true},                              // beside the first leg, far from either end
        {{-10.1f, 0, 150}, false},                           // just beyond it
        {{0, 500, 150}, true},                               // high above it
        {{7, 0, 307}, true},                                 // round the inside of the corner
        {{-7.5f, 0, 307.5f}, false},                         // round its outside: 10.6 m from the corner
        {{150, 0, 309}, true},                               // beside the second leg
        {{150, 0, 150}, false},                              // between the legs
        {{0, 0, -9.9f}, true},                               // round the start
        {{0, 0, -10.2f}, false},     {{209, 0, 300}, true},  // round the end
        {{1e7f, 0, 1e7f}, false},    {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(l.within(c.p), c.within) << c.p.x << ", " << c.p.z;
}

TEST(FlatReach, ALineOfOnePointIsARound) {
    const FlatReach dot({{50, 0, -50}}, 4);
    EXPECT_TRUE(dot.within({52, 0, -47}));
    EXPECT_FALSE(dot.within({53, 0, -47}));
}

}  // namespace
}  // namespace bl
