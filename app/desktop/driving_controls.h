#pragma once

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
class DrivingControls {
public:
    explicit DrivingControls(const bl::Registry& registry);

    /// Finds the panel and adds the steering buttons the scheme hides to `hidden`.
    void prepare(const std::vector<bl::SceneObject*>& objects, std::vector<const bl::SceneObject*>& hidden);
    /// Draws the wheel or the gauge and turns the wheel by the pointers.
    /// `keys_steer`: -1, 0 or 1 from the keys, which turn the wheel too.
    void draw(ImDrawList* dl, const std::vector<Pointer>& pointers, float width, float height, float tilt,
              float keys_steer, float dt);
    /// The wheel's angle, -1 (full left) .. 1 (full right).
    float wheel() const { return wheel_; }
    /// The panel is on screen (the car may be driven).
    bool shown() const { return panel_ != nullptr; }
    /// A pointer holds the wheel.
    bool grabbed() const { return grab_id_ >= 0; }

private:
    const bl::ClassInfo* rect_cls_;
    const bl::SceneObject* panel_ = nullptr;
    bool wheel_scheme_ = false, tilt_scheme_ = false;
    float cx_ = 0.14f, cy_ = 0.85f;  // the steering buttons' centre, 0..1 of the screen
    float wheel_ = 0;
    int grab_id_ = -1;
    float grab_angle_ = 0, grab_wheel_ = 0;
};

}  // namespace desktop
