// LOW draws the world at a whole fraction of the window, so that each of its
// pixels is the same square of the window's at every size.
#include <gtest/gtest.h>

#include "app/desktop/scene_renderer.h"

namespace desktop {
namespace {

TEST(RenderQuality, LowDrawsTheWorldAboutThreeHundredSixtyPixelsHighByAWholeDivisor) {
    const struct {
        int width, height, divisor;
    } cases[] = {
        {1280, 720, 2},  {1920, 1080, 3}, {1366, 768, 2}, {2560, 1440, 4},
        {3840, 2160, 6}, {640, 900, 2},   {320, 200, 2},  {16384, 16384, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderQuality::low().divisor(c.width, c.height), c.divisor) << c.width << "x" << c.height;
    EXPECT_EQ(RenderQuality::high().divisor(1920, 1080), 1);
}

}  // namespace
}  // namespace desktop
