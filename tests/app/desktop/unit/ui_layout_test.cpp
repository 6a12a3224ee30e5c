// Where the UI goes in a window: the banner's strip is kept clear, a group's
// members stay on their group at any window shape, backdrops cover all.
#include "app/desktop/ui_layout.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

TEST(SafeArea, ABannerReservesTheFullWidthStripOnItsSide) {
    struct Case {
        const char* what;
        Box banner;
        Box area;
    };
    const Case cases[] = {
        {"bottom", {320, 620, 960, 720}, {0, 0, 1280, 620}},
        {"top", {0, 0, 320, 50}, {0, 50, 1280, 720}},
        {"bottom left, narrow", {0, 650, 200, 720}, {0, 0, 1280, 650}},
        // A banner in the middle takes everything below its top edge.
        {"centre", {320, 310, 960, 410}, {0, 0, 1280, 310}},
        {"off the window", {0, 800, 320, 850}, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        const Box a = safe_area(1280, 720, {c.banner});
        EXPECT_FLOAT_EQ(a.x0, c.area.x0) << c.what;
        EXPECT_FLOAT_EQ(a.y0, c.area.y0) << c.what;
        EXPECT_FLOAT_EQ(a.x1, c.area.x1) << c.what;
        EXPECT_FLOAT_EQ(a.y1, c.area.y1) << c.what;
        EXPECT_FALSE(a.overlaps(c.banner)) << c.what;
    }
    const Box none = safe_area(640, 900, {});
    EXPECT_FLOAT_EQ(none.height(), 900);
    // Two banners, one each side; and one taller than the window leaves a sliver, not a negative area.
    const Box both = safe_area(1280, 720, {{0, 0, 640, 100}, {0, 650, 640, 720}});
    EXPECT_FLOAT_EQ(both.y0, 100);
    EXPECT_FLOAT_EQ(both.y1, 650);
    const Box huge = safe_area(1280, 720, {{0, 10, 640, 2000}});
    EXPECT_GT(huge.height(), 0);
}

TEST(PlaceRect, FractionsOfTheAreaAtOneScaleForBothAxes) {
    const Box window{0, 0, 1280, 720};
    const Box area{0, 0, 1280, 620};  // a bottom banner 100 px tall
    const float s = ui_scale(area);
    EXPECT_FLOAT_EQ(s, 620.0f / 720);
    // The showroom's buy button: its centre keeps its fractions of the area.
    const Box buy = place_rect(window, area, 0.5f, 0.92f, 260, 72, nullptr, 0, 0);
    EXPECT_FLOAT_EQ(buy.cx(), 640);
    EXPECT_FLOAT_EQ(buy.cy(), 0.92f * 620);
    EXPECT_FLOAT_EQ(buy.width(), 260 * s);
    EXPECT_LE(buy.y1, area.y1);
    // A backdrop covers the whole window, banner strip included.
    const Box back = place_rect(window, area, 0.5f, 0.5f, 1280, 720, nullptr, 0, 0);
    EXPECT_FLOAT_EQ(back.y1, 720);
    EXPECT_FLOAT_EQ(back.x1, 1280);
}

TEST(PlaceRect, AGroupsMembersStayOnItInANarrowWindow) {
    // The spec card of the showroom and its top line, at 640 x 900: placed by
    // fractions alone the line would drift off the shrunken card.
    const Box window{0, 0, 640, 900};
    const Box area{0, 0, 640, 850};
    const Box card = place_rect(window, area, 0.82f, 0.24f, 330, 200, nullptr, 0, 0);
    const Box line = place_rect(window, area, 0.82f, 0.16f, 300, 40, &card, 0.82f, 0.24f);
    EXPECT_GE(line.y0, card.y0);
    EXPECT_LE(line.y1, card.y1);
    EXPECT_GE(line.x0, card.x0);
    EXPECT_LE(line.x1, card.x1);
    // Its offset from the card's centre is the reference one, scaled.
    EXPECT_FLOAT_EQ(line.cy() - card.cy(), (0.16f - 0.24f) * 720 * ui_scale(area));
    const Box alone = place_rect(window, area, 0.82f, 0.16f, 300, 40, nullptr, 0, 0);
    EXPECT_LT(alone.y0, card.y0) << "the old placement: the line lies above its card";
}

}  // namespace
}  // namespace desktop
