// LOW draws the world at half the window's width and height, each of its
// pixels an even square of the window's, and never less than half: an odd
// size rounds up, so the stretch covers the window's last row and column.
#include <gtest/gtest.h>

#include "app/desktop/scene_renderer.h"

namespace desktop {
namespace {

TEST(RenderQuality, LowDrawsTheWorldAtHalfTheWindowRoundedUp) {
    const struct {
        int width, height, world_width, world_height;
    } cases[] = {
        {1280, 720, 640, 360},    {1920, 1080, 960, 540}, {1366, 767, 683, 384}, {2560, 1440, 1280, 720},
        {3840, 2160, 1920, 1080}, {640, 900, 320, 450},   {1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const auto [w, h] = RenderQuality::low().world_size(c.width, c.height);
        EXPECT_EQ(w, c.world_width) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.world_height) << c.width << "x" << c.height;
        EXPECT_GE(2 * h, c.height) << "less than half the window's height at " << c.width << "x" << c.height;
    }
    const auto [w, h] = RenderQuality::high().world_size(1920, 1080);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
}

}  // namespace
}  // namespace desktop
