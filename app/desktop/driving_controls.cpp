/*
 * Stands a drawn steering wheel or tilt gauge in for the level's on-screen steering buttons, and
 * picks which of those buttons to hide. prepare finds the panel and its steering objects and reads
 * the steering scheme; draw then works from those stored pointers, so prepare has to run again
 * whenever the objects change. draw also holds the wheel's state between frames: which pointer has
 * it, how far it is turned, and the eased position of the keys.
 */
#include "app/desktop/driving_controls.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kLock = 2.2f;        // radians of wheel turn for full steering
constexpr float kWheelRadius = 92;   // reference pixels
constexpr float kReturnRate = 3.0f;  // full-scale units per second back to centre

// A match anywhere in the name, upper and lower case told apart.
bool holds_steer(const std::string& n) { return n.find("Steer") != std::string::npos; }
}  // namespace

DrivingControls::DrivingControls(const bl::Registry& registry)
    : rect_cls_(&registry.of<bl::UiRect>()), button_cls_(&registry.of<bl::Button>()) {
    steer_.reserve(4);
}

void DrivingControls::prepare(const std::vector<bl::SceneObject*>& objects,
                              std::vector<const bl::SceneObject*>& hidden, bool keys_driving) {
    panel_ = nullptr;
    level_ = false;
    steer_.clear();
    wheel_scheme_ = bl::VehicleController::wheel_steering && !bl::VehicleController::accelerometer_steering;
    tilt_scheme_ = bl::VehicleController::accelerometer_steering;
    hidden_ = keys_driving;
    // The first object of this name decides. If it is inactive, level_ is still set but panel_
    // stays null, and draw then resets the wheel.
    for (const bl::SceneObject* o : objects)
        if (o->name() == "Controlls") {
            level_ = true;
            if (o->active_in_hierarchy()) panel_ = o;
            break;
        }
    if (!panel_) return;
    for (const bl::SceneObject* o : objects) {
        bool inside = false;
        // Walks up the parents, so objects nested at any depth in the panel count, but the panel
        // itself does not.
        for (const bl::SceneObject* p = o->parent(); p && !inside; p = p->parent()) inside = p == panel_;
        if (!inside) continue;
        const bool steer = holds_steer(o->name());
        if (steer) steer_.push_back(o);
        if (keys_driving) {
            // With the keys driving, a button is hidden only if it has no onClick; one that has a
            // click action stays on screen.
            for (auto& c : o->components())
                if (c->alive() && &c->class_info() == button_cls_ &&
                    !static_cast<const bl::Button&>(*c).onClick)
                    hidden.push_back(o);
        } else if (steer && (wheel_scheme_ || tilt_scheme_)) {
            hidden.push_back(o);
        }
    }
}

std::string DrivingControls::steering_hint(bool stick) const {
    if (tilt_scheme_)
        return stick ? "TILT: THE LEFT STICK STEERS" : "TILT: THE MOUSE'S LEFT-RIGHT POSITION STEERS";
    if (wheel_scheme_) return "STEERING: DRAG THE WHEEL, OR THE ARROW KEYS";
    return stick ? "BUTTONS: THE STICK OR THE D-PAD STEERS" : "BUTTONS: THE ARROW KEYS OR A / D STEER";
}

bool DrivingControls::wheel_rect(Box& out) const {
    if (!wheel_drawn_) return false;
    out = wheel_box_;
    return true;
}

void DrivingControls::draw(ImDrawList* dl, const std::vector<Pointer>& pointers, UiView& ui, float tilt,
                           float keys_steer, float dt, bool visible) {
    // Cleared first, so that wheel_rect reports no wheel after each early return below.
    wheel_drawn_ = false;
    if (!panel_ || (!wheel_scheme_ && !tilt_scheme_)) {
        grab_id_ = -1;
        wheel_ = 0;
        return;
    }
    // The keys steer the car themselves; the wheel only shows them.
    const float step = kReturnRate * dt;
    // Moves at most kReturnRate * dt per frame: at 60 frames a second that is 0.05, so centre to
    // full takes 20 frames.
    keys_shown_ += std::clamp(keys_steer - keys_shown_, -step, step);
    if (hidden_ || !visible) {
        grab_id_ = -1;
        // While out of sight the wheel is let go and eases back, where a missing panel sets it to
        // zero at once.
        wheel_ += std::clamp(-wheel_, -step, step);
        return;
    }
    // The middle of the steering buttons it stands in for.
    float sx = 0, sy = 0;
    int n = 0;
    for (const bl::SceneObject* o : steer_) {
        Box b;
        if (!ui.place(*o, b)) continue;
        sx += b.cx();
        sy += b.cy();
        ++n;
    }
    // Without a placed button there is no centre to draw at, and the mean below would divide by
    // zero.
    if (n == 0) return;
    const float s = ui.scale();
    const ImVec2 c{sx / static_cast<float>(n), sy / static_cast<float>(n) - 20 * s};
    const float r = kWheelRadius * s;
    if (tilt_scheme_) {
        // A gauge: an arc with a needle at the tilt.
        dl->AddCircleFilled(c, r * 0.9f, IM_COL32(10, 14, 24, 150), 40);
        dl->PathArcTo(c, r * 0.72f, kPi * 1.15f, kPi * 1.85f, 24);
        dl->PathStroke(IM_COL32(255, 255, 255, 90), 0, 6 * s);
        // Screen y runs down, so 1.5 pi points straight up. A tilt of -1 or 1 swings the needle
        // 0.35 pi, to the arc's ends at 1.15 and 1.85 pi.
        float a = kPi * 1.5f + std::clamp(tilt, -1.0f, 1.0f) * kPi * 0.35f;
        ImVec2 tip{c.x + std::cos(a) * r * 0.72f, c.y + std::sin(a) * r * 0.72f};
        dl->AddLine(c, tip, IM_COL32(250, 150, 30, 255), 6 * s);
        dl->AddCircleFilled(c, 9 * s, IM_COL32(250, 150, 30, 255), 16);
        const char* label = "TILT";
        ImVec2 ts = ImGui::CalcTextSize(label);
        dl->AddText({c.x - ts.x / 2, c.y + r * 0.3f}, IM_COL32(255, 255, 255, 220), label);
        return;
    }
    // The wheel: grabbed by a pointer that goes down on it, turned by its angle around the centre.
    wheel_box_ = Box::centred(c.x, c.y, 2 * r, 2 * r);
    wheel_drawn_ = true;
    for (const Pointer& p : pointers) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        const float ang = std::atan2(dy, dx);
        // The grab area reaches 1.35 radii, a little past the rim. The first pointer to take the
        // wheel keeps it; the angle and turn stored here let it move from where it was without a
        // jump.
        if (p.pressed && grab_id_ < 0 && dx * dx + dy * dy < (r * 1.35f) * (r * 1.35f)) {
            grab_id_ = p.id;
            grab_angle_ = ang;
            grab_wheel_ = wheel_;
        }
        if (p.id == grab_id_) {
            if (!p.down) {
                grab_id_ = -1;
                continue;
            }
            // atan2 jumps between pi and -pi at the wheel's left side. A drag from 3.0 to -3.0
            // gives -6.0, which wraps to about 0.28 radians, or 0.13 of full steering.
            float d = ang - grab_angle_;
            while (d > kPi) d -= 2 * kPi;
            while (d < -kPi) d += 2 * kPi;
            wheel_ = std::clamp(grab_wheel_ + d / kLock, -1.0f, 1.0f);
        }
    }
    // A pointer can drop out of the list without being seen released; without this the wheel would
    // stay held and could not be grabbed again.
    if (grab_id_ >= 0 &&
        std::none_of(pointers.begin(), pointers.end(), [&](const Pointer& p) { return p.id == grab_id_; }))
        grab_id_ = -1;
    // The clamp covers the exact remainder on the last step, so wheel_ lands on 0 and the equality
    // test below can hold.
    if (grab_id_ < 0) wheel_ += std::clamp(-wheel_, -step, step);  // let go, it comes back to the centre
    // The keys' position shows only when the wheel is released and back at centre, so a drag is
    // never overridden by it.
    const float turn = (grab_id_ < 0 && wheel_ == 0 ? keys_shown_ : wheel_) * kLock;
    // Rotates an offset from the wheel's centre by the turn; with y running down, a positive turn
    // looks clockwise.
    auto rot = [&](float x, float y) {
        return ImVec2{c.x + x * std::cos(turn) - y * std::sin(turn),
                      c.y + x * std::sin(turn) + y * std::cos(turn)};
    };
    dl->AddCircleFilled({c.x, c.y + 4 * s}, r, IM_COL32(0, 0, 0, 70), 48);
    dl->AddCircle(c, r * 0.86f, IM_COL32(30, 32, 38, 235), 48, r * 0.24f);
    dl->AddCircle(c, r * 0.98f, IM_COL32(255, 255, 255, 40), 48, 2 * s);
    const ImU32 spoke = IM_COL32(44, 47, 56, 240);
    dl->AddLine(rot(-r * 0.75f, 0), rot(r * 0.75f, 0), spoke, r * 0.16f);
    dl->AddLine(c, rot(0, r * 0.75f), spoke, r * 0.16f);
    dl->AddCircleFilled(c, r * 0.26f, IM_COL32(248, 146, 26, 255), 32);
    dl->AddCircleFilled(rot(0, -r * 0.86f), r * 0.09f, IM_COL32(248, 146, 26, 255), 16);  // the top mark
}

}  // namespace desktop
