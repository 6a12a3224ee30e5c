/*
 * Places UI boxes in a window of any shape: safe_area cuts the banner strips off, ui_scale fits
 * the reference screen into what is left, and place_rect uses both. In a 1280 x 720 window, a
 * banner from y 0 to 90 and one from 630 to 720 leave 540 pixels, a scale of 0.75.
 */
#include "app/desktop/ui_layout.h"

#include <algorithm>

namespace desktop {

Box safe_area(float width, float height, const std::vector<Box>& banners) {
    Box area{0, 0, std::max(width, 1.0f), std::max(height, 1.0f)};
    for (const Box& b : banners) {
        if (b.empty() || b.y1 <= 0 || b.y0 >= height) continue;
        if (b.cy() < height / 2) area.y0 = std::max(area.y0, b.y1);
        else area.y1 = std::min(area.y1, b.y0);
    }
    // A banner taller than the window leaves a sliver, never a negative area.
    if (area.y1 - area.y0 < 1) {
        const float mid = std::clamp((area.y0 + area.y1) / 2, 0.5f, std::max(height - 0.5f, 0.5f));
        area.y0 = mid - 0.5f;
        area.y1 = mid + 0.5f;
    }
    return area;
}

float ui_scale(const Box& area) { return std::min(area.width() / kRefW, area.height() / kRefH); }

Box place_rect(const Box& window, const Box& area, float anchor_x, float anchor_y, float width, float height,
               const Box* group, float group_anchor_x, float group_anchor_y) {
    if (full_screen_size(width, height)) return window;
    const float s = ui_scale(area);
    float cx = 0, cy = 0;
    if (group) {
        // With that scale, an anchor 0.1 right of the group's lies 0.1 * 1280 * 0.75 = 96 pixels
        // from its centre.
        cx = group->cx() + (anchor_x - group_anchor_x) * kRefW * s;
        cy = group->cy() + (anchor_y - group_anchor_y) * kRefH * s;
    } else {
        cx = area.x0 + anchor_x * area.width();
        cy = area.y0 + anchor_y * area.height();
    }
    return Box::centred(cx, cy, width * s, height * s);
}

}  // namespace desktop
