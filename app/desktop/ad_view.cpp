/*
 * Paints the simulated network's advertisements with ImGui and turns input into two pending
 * wishes, to close and to earn. place_banners() computes the boxes that draw() paints; draw() then
 * sets the covering, hover and close button state that the other queries answer from until the
 * next picture. A wish is only recorded, by draw() or close_by_key(), and deliver() hands it to
 * the network afterwards. Sizes scale from a 1280 x 720 screen.
 */
#include "app/desktop/ad_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/desktop/gui.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"

namespace desktop {

namespace {
// Centres the text by its measured size, then floors the corner so that it starts on a whole
// pixel.
void text_at(ImDrawList* dl, const Gui& gui, float px, ImVec2 centre, ImU32 col, const char* t) {
    ImFont* f = gui.font_for(px);
    ImVec2 sz = f->CalcTextSizeA(px, FLT_MAX, 0, t);
    dl->AddText(f, px, {std::floor(centre.x - sz.x / 2), std::floor(centre.y - sz.y / 2)}, col, t);
}
// Half open: the left and top edges belong to the box, the right and bottom ones do not.
bool inside(const Pointer& p, ImVec2 a, ImVec2 b) {
    return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y;
}
}  // namespace

namespace {
using bl::ads::AdKind;
using bl::ads::AdPosition;

// Density-independent pixels of the SDK: a 1280 x 720 screen is 640 x 360 of them.
void place_banner(const bl::ads::BannerView& b, float w, float h, float dp, ImVec2& p0, ImVec2& p1) {
    bl::ads::AdSize size = b.size();
    float bw = static_cast<float>(size.width) * dp, bh = static_cast<float>(size.height) * dp;
    // A smart banner spans the screen and takes its height from the screen's height in dp. At 1280
    // x 720 dp is 2, so the height is 360 units and the banner 32 of them, 64 pixels. A 720 x 1280
    // screen has dp 1.125 and about 1138 units, which gives 90.
    if (size.smart) {
        bw = w;
        bh = (h / dp <= 400 ? 32.0f : h / dp <= 720 ? 50.0f : 90.0f) * dp;
    }
    float x = 0, y = 0;
    if (auto a = b.anchor()) {
        switch (*a) {
            case AdPosition::top: x = (w - bw) / 2, y = 0; break;
            case AdPosition::bottom: x = (w - bw) / 2, y = h - bh; break;
            case AdPosition::top_left: x = 0, y = 0; break;
            case AdPosition::top_right: x = w - bw, y = 0; break;
            case AdPosition::bottom_left: x = 0, y = h - bh; break;
            case AdPosition::bottom_right: x = w - bw, y = h - bh; break;
            case AdPosition::center: x = (w - bw) / 2, y = (h - bh) / 2; break;
        }
    } else {
        // Without an anchor the banner has a custom place, given in the same units: 10 becomes 20
        // pixels at dp 2.
        x = static_cast<float>(b.x()) * dp;
        y = static_cast<float>(b.y()) * dp;
    }
    p0 = {x, y};
    p1 = {x + bw, y + bh};
}

void draw_banner(ImDrawList* dl, const Gui& gui, ImVec2 p0, ImVec2 p1, int serial) {
    const float h = p1.y - p0.y, w = p1.x - p0.x;
    dl->AddRectFilled(p0, p1, IM_COL32(250, 250, 252, 245), 4);
    dl->AddRectFilledMultiColor(p0, {p0.x + h * 1.2f, p1.y}, IM_COL32(255, 120, 40, 255),
                                IM_COL32(255, 190, 40, 255), IM_COL32(230, 60, 90, 255),
                                IM_COL32(200, 40, 120, 255));
    dl->AddRect(p0, p1, IM_COL32(0, 0, 0, 60), 4);
    float px = std::max(10.0f, h * 0.34f);
    // An install pill at the right end when the banner is wide enough for one.
    const float pw = h * 2.2f;
    // A 320 x 50 banner is 6.4 heights wide and gets the pill; a 300 x 250 one does not.
    const bool pill = w > h * 5.5f;
    const float text_x = p0.x + h * 1.35f;
    const float text_end = pill ? p1.x - pw - h * 0.35f : p1.x - h * 0.2f;
    char line[96];
    // The number runs from 2 to 8 with the serial, so a banner keeps its title from frame to
    // frame: serial 9 gives 4.
    std::snprintf(line, sizeof line, "Stunt Racer %d - play free", (serial % 7) + 2);
    ImFont* f = gui.font_for(px);
    ImVec2 sz = f->CalcTextSizeA(px, FLT_MAX, 0, line);
    // A line that is too long shrinks to fit, but to no less than 55 percent: 200 pixels of text
    // in 150 of room are drawn at 0.75. What still sticks out is clipped below.
    if (sz.x > text_end - text_x && sz.x > 0) {
        px *= std::max(0.55f, (text_end - text_x) / sz.x);
        f = gui.font_for(px);
    }
    // The max keeps the rectangle from turning inside out when the coloured block leaves no room
    // for text.
    dl->PushClipRect({text_x, p0.y}, {std::max(text_x, text_end), p1.y}, true);
    dl->AddText(f, px, {text_x, p0.y + (h - px) / 2}, IM_COL32(30, 34, 44, 255), line);
    dl->PopClipRect();
    // The SDK's "Ad" mark.
    const float mark = std::max(10.0f, h * 0.3f);
    dl->AddRectFilled(p0, {p0.x + mark * 1.4f, p0.y + mark * 0.9f}, IM_COL32(250, 200, 40, 255), 2);
    dl->AddText(gui.font_for(mark * 0.7f), mark * 0.7f, {p0.x + mark * 0.2f, p0.y + mark * 0.05f},
                IM_COL32(40, 30, 0, 255), "Ad");
    if (pill) {
        ImVec2 a{p1.x - pw - h * 0.2f, p0.y + h * 0.2f}, b{p1.x - h * 0.2f, p1.y - h * 0.2f};
        dl->AddRectFilled(a, b, IM_COL32(40, 140, 250, 255), (b.y - a.y) / 2);
        text_at(dl, gui, std::min(px, h * 0.3f), {(a.x + b.x) / 2, (a.y + b.y) / 2},
                IM_COL32(255, 255, 255, 255), "INSTALL");
    }
}
}  // namespace

const std::vector<Box>& AdView::place_banners(bl::Engine& engine, float w, float h) {
    // Cleared before the network is looked up, so that without one no boxes of an earlier frame
    // remain. The returned reference shows the new contents after the next call.
    placed_.clear();
    visible_.clear();
    auto* net = engine.service<bl::ads::AdNetwork>();
    if (!net) return placed_;
    // Two pixels per unit at 1280 x 720; the tighter of the two directions sets the scale.
    const float dp = 2 * std::min(w / 1280.0f, h / 720.0f);
    auto box = [&](const bl::ads::BannerView& b) {
        ImVec2 p0, p1;
        place_banner(b, w, h, dp, p0, p1);
        return Box{p0.x, p0.y, p1.x, p1.y};
    };
    for (const auto& b : net->placed_banners()) placed_.push_back(box(*b));
    for (const auto& b : net->visible_banners()) visible_.emplace_back(box(*b), b->serial());
    return placed_;
}

bool AdView::close_by_key() {
    // Both flags come from the last draw(), so the key works only once the button has been on
    // screen.
    if (!covering_ || !close_shown_) return false;
    close_wanted_ = true;
    return true;
}

bool AdView::close_rect(Box& out) const {
    if (!close_shown_) return false;
    out = close_;
    return true;
}

bool AdView::banner_rect(Box& out) const {
    if (visible_.empty()) return false;
    out = visible_.front().first;
    return true;
}

void AdView::draw(bl::Engine& engine, ImDrawList* dl, const std::vector<Pointer>& pointers, float w,
                  float h) {
    // Reset first, so that each early return below leaves the right answer: no card, or a card
    // whose button is not up yet.
    covering_ = over_ = close_shown_ = false;
    auto* net = engine.service<bl::ads::AdNetwork>();
    if (!net) return;
    const float s = std::min(w / 1280.0f, h / 720.0f);
    for (const auto& [bx, serial] : visible_) {
        ImVec2 p0{bx.x0, bx.y0}, p1{bx.x1, bx.y1};
        draw_banner(dl, gui_, p0, p1, serial);
        for (const Pointer& p : pointers) over_ = over_ || inside(p, p0, p1);
    }
    auto on = net->on_screen();
    if (!on) {
        // The card is gone, so a press begun on it is forgotten; otherwise its release could close
        // the next card.
        pressed_close_ = -1;
        return;
    }
    // The card fills the screen, so the pointer counts as over it wherever it is.
    covering_ = over_ = true;
    const double watched = engine.real_time() - on->since;
    const bool rewarded = on->kind == AdKind::rewarded || on->kind == AdKind::rewarded_interstitial;
    // Asked for again on each frame until the network reports the reward as earned.
    if (rewarded && !on->earned && watched >= kRewardSeconds) earn_wanted_ = true;

    // The card: a full-screen advertisement for a game that does not exist.
    dl->AddRectFilledMultiColor({0, 0}, {w, h}, IM_COL32(20, 24, 60, 255), IM_COL32(60, 20, 80, 255),
                                IM_COL32(120, 30, 60, 255), IM_COL32(20, 60, 90, 255));
    const float t = static_cast<float>(watched);
    for (int i = 0; i < 6; ++i) {  // a few slow rings for some life
        // The rings lie 70 apart and grow by 40 a second. After 1.75 seconds each falls back by
        // 70, to where its inner neighbour had got to, so the motion seems unbroken.
        float rr = (120 + 70 * static_cast<float>(i) + std::fmod(t * 40, 70.0f)) * s;
        dl->AddCircle({w * 0.5f, h * 0.46f}, rr, IM_COL32(255, 255, 255, 18), 64, 3 * s);
    }
    text_at(dl, gui_, 30 * s, {w / 2, h * 0.12f}, IM_COL32(255, 255, 255, 170),
            on->kind == AdKind::interstitial ? "ADVERTISEMENT" : "REWARDED VIDEO");
    text_at(dl, gui_, 96 * s, {w / 2, h * 0.40f}, IM_COL32(255, 210, 60, 255), "MEGA RAMP 3D");
    text_at(dl, gui_, 34 * s, {w / 2, h * 0.53f}, IM_COL32(255, 255, 255, 230),
            "Jump. Flip. Repeat. Free to play!");
    ImVec2 ia{w / 2 - 150 * s, h * 0.62f}, ib{w / 2 + 150 * s, h * 0.62f + 70 * s};
    dl->AddRectFilled(ia, ib, IM_COL32(60, 200, 90, 255), 35 * s);
    text_at(dl, gui_, 32 * s, {w / 2, (ia.y + ib.y) / 2}, IM_COL32(255, 255, 255, 255), "INSTALL");

    if (rewarded) {
        const float k = static_cast<float>(std::min(1.0, watched / kRewardSeconds));
        ImVec2 a{w * 0.2f, h * 0.86f}, b{w * 0.8f, h * 0.86f + 14 * s};
        dl->AddRectFilled(a, b, IM_COL32(255, 255, 255, 50), 7 * s);
        dl->AddRectFilled(a, {a.x + (b.x - a.x) * k, b.y}, IM_COL32(255, 200, 40, 255), 7 * s);
        char msg[64];
        // The full bar counts as well, since in the frame that completes the time the network has
        // not yet been told by deliver().
        if (on->earned || k >= 1) std::snprintf(msg, sizeof msg, "REWARD GRANTED - CLOSE TO GO ON");
        else
            std::snprintf(msg, sizeof msg, "REWARD IN %d S",
                          static_cast<int>(std::ceil(kRewardSeconds - watched)));
        text_at(dl, gui_, 26 * s, {w / 2, h * 0.81f}, IM_COL32(255, 255, 255, 230), msg);
    }
    // The close button, top right; an interstitial's shows after a moment.
    if (!rewarded && watched < kCloseAfter) return;
    const float r = 30 * s;
    ImVec2 c{w - 56 * s, 56 * s};
    close_ = Box::centred(c.x, c.y, 2 * r, 2 * r);
    close_shown_ = true;
    bool hover = false;
    for (const Pointer& p : pointers) {
        // The touch area reaches about 1.34 times the drawn radius: 40 pixels for a radius of 30.
        const bool on_it = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) < r * r * 1.8f;
        hover = hover || on_it;
        // A close takes a press and a release on the button by the same pointer; letting go
        // elsewhere cancels it. The press is handled first, so a tap that begins and ends within
        // one frame still counts.
        if (p.pressed && on_it) pressed_close_ = p.id;
        if (p.released && p.id == pressed_close_) {
            if (on_it) close_wanted_ = true;
            pressed_close_ = -1;
        }
    }
    dl->AddCircleFilled(c, r, hover ? IM_COL32(255, 255, 255, 90) : IM_COL32(0, 0, 0, 120), 32);
    dl->AddCircle(c, r, IM_COL32(255, 255, 255, 200), 32, 2 * s);
    const float k = r * 0.42f;
    dl->AddLine({c.x - k, c.y - k}, {c.x + k, c.y + k}, IM_COL32(255, 255, 255, 255), 4 * s);
    dl->AddLine({c.x - k, c.y + k}, {c.x + k, c.y - k}, IM_COL32(255, 255, 255, 255), 4 * s);
}

void AdView::deliver(bl::Engine& engine) {
    auto* net = engine.service<bl::ads::AdNetwork>();
    // The reward goes before the close, so that when both fall in one frame it is granted while
    // the advertisement is still on show.
    if (net && earn_wanted_) net->earn();
    if (net && close_wanted_) net->close();
    // Cleared even without a network, so that no wish carries over to a later advertisement.
    earn_wanted_ = close_wanted_ = false;
}

}  // namespace desktop
