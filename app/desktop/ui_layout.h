#pragma once

#include <vector>

namespace desktop {

/// The reference screen the scenes' UI is written for, in its own pixels.
inline constexpr float kRefW = 1280, kRefH = 720;

/// An axis-aligned box in window pixels.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    float cx() const { return (x0 + x1) / 2; }
    float cy() const { return (y0 + y1) / 2; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    /// Shares some area with `o` (touching edges do not count).
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    static Box centred(float cx, float cy, float w, float h) {
        return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    }
};

/// The part of a `width` x `height` window that the game's UI may use: the
/// window without the strips its banners take. A banner reserves the whole
/// width of the window across its height, from its far edge to the window's
/// nearer one: one in the upper half everything above its lower edge, one in
/// the lower half everything below its upper edge. So nothing that is laid
/// out inside the area can lie under a banner, whatever its width.
Box safe_area(float width, float height, const std::vector<Box>& banners);

/// The UI's scale in `area`: reference pixels to window pixels, the same on
/// both axes so that what is drawn keeps its shape.
float ui_scale(const Box& area);

/// Where a UI rect lies in the window.
///
/// - A rect at least as big as the reference screen is a backdrop or a
///   full-screen container: it covers the whole `window`, banner strips
///   included (a banner draws over it).
/// - A rect inside a group (`group` is the placed box of its nearest
///   ancestor rect that is smaller than the reference screen, and
///   `group_anchor` that ancestor's anchor) keeps its offset from the
///   group's centre as the reference screen has it, scaled: a card's texts
///   stay on the card at any window shape.
/// - Any other rect has its centre at `anchor`, fractions of `area`.
///
/// Sizes are reference pixels times ui_scale(area); `anchor` and
/// `group_anchor` are the rects' centres, 0..1 of the reference screen.
Box place_rect(const Box& window, const Box& area, float anchor_x, float anchor_y, float width, float height,
               const Box* group, float group_anchor_x, float group_anchor_y);

/// A size fills the reference screen: the rect is a backdrop or a full-screen container.
inline bool full_screen_size(float width, float height) { return width >= kRefW && height >= kRefH; }

}  // namespace desktop
