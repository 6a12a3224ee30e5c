#pragma once

#include <string>
#include <vector>

#include "app/desktop/input_router.h"
#include "app/desktop/ui_view.h"

namespace bl {
class SceneObject;
class Registry;
struct ClassInfo;
}  // namespace bl

struct ImDrawList;

namespace desktop {

/// The on-screen driving controls the control scheme asks for. They live in
/// the level's panel named "Controlls": with the buttons scheme its steering
/// buttons (its descendants whose names hold "Steer") show as the scene has
/// them; with the steering-wheel scheme a wheel takes their place, turned by
/// dragging it; with the tilt scheme a gauge shows the tilt (a controller's
/// stick or the mouse's x stand in for the device's tilt).
///
/// They are for touch and mouse play: while the player drives with the keys
/// or a pad, the panel's held buttons (those bound to no handler: the pedals
/// and steering buttons), the wheel and the gauge are left off the screen.
class DrivingControls {
public:
    explicit DrivingControls(const bl::Registry& registry);

    /// Finds the panel and adds the steering buttons the scheme hides to
    /// `hidden`, and every held button when `keys_driving`.
    void prepare(const std::vector<bl::SceneObject*>& objects, std::vector<const bl::SceneObject*>& hidden,
                 bool keys_driving);
    /// Draws the wheel or the gauge where the steering buttons would be (as
    /// `ui` places them) and turns the wheel by the pointers. `keys_steer`:
    /// -1, 0 or 1 from the keys, which steer the car themselves; the wheel,
    /// let go, shows them.
    /// Nothing is drawn unless `visible` (a panel covers the HUD).
    void draw(ImDrawList* dl, const std::vector<Pointer>& pointers, UiView& ui, float tilt, float keys_steer,
              float dt, bool visible = true);
    /// The wheel's rect in the last picture, false when none was drawn.
    bool wheel_rect(Box& out) const;
    /// The level has a driving panel, shown or not (the scene is a race).
    bool in_level() const { return level_; }
    /// What steers the car with the current scheme on this desktop, for the
    /// help and the pause menu; `stick`: a game controller is connected.
    std::string steering_hint(bool stick) const;
    /// The wheel's angle as the pointers turned it, -1 (full left) .. 1 (full right).
    float wheel() const { return wheel_; }
    /// The panel is on screen (the car may be driven).
    bool shown() const { return panel_ != nullptr; }
    /// A pointer holds the wheel.
    bool grabbed() const { return grab_id_ >= 0; }

private:
    const bl::ClassInfo* rect_cls_;
    const bl::ClassInfo* button_cls_;
    const bl::SceneObject* panel_ = nullptr;
    std::vector<const bl::SceneObject*> steer_;  // the steering buttons the wheel or gauge replaces
    bool level_ = false;
    bool hidden_ = false;
    bool wheel_scheme_ = false, tilt_scheme_ = false;
    Box wheel_box_;
    bool wheel_drawn_ = false;
    float wheel_ = 0;
    float keys_shown_ = 0;  // the keys' steering as the wheel shows it
    int grab_id_ = -1;
    float grab_angle_ = 0, grab_wheel_ = 0;
};

}  // namespace desktop
