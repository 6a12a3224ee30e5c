#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/ui_layout.h"
#include "app/desktop/ui_view.h"

namespace bl {
class DrivingInput;
}

namespace desktop {

class AdView;
class DrivingControls;
class FrontEnd;
class InputFocus;
class Overlays;

/// What the console's window lines, the screenshot checks and the benchmark
/// read of the picture just rendered, and the controls they take over from
/// the player. Ask before the next step: a step may destroy what was drawn.
class Probes {
public:
    Probes(const UiView& ui, const AdView& ads, const DrivingControls& controls, const Overlays& overlays,
           const InputFocus& focus, const Box& area);

    /// The centre, in window units, of where the named object's UI was drawn;
    /// false when it was not drawn.
    bool drawn_centre(std::string_view name, float& x, float& y) const;
    /// Where the named object's UI was drawn, false when it was not.
    bool drawn_rect(std::string_view name, Box& out) const;
    /// Everything the player can press, one rect each, in window units: the
    /// game's buttons that nothing covers, the steering wheel, an
    /// advertisement's close button, the help.
    std::vector<DrawnRect> pressable() const;
    /// The first banner, false when none showed.
    bool banner_rect(Box& out) const;
    /// The part of the window the game's UI kept to.
    const Box& safe_area() const { return area_; }
    /// The toast on screen, or empty.
    std::string toast_shown() const;
    /// Where that toast was drawn, false when none was.
    bool toast_rect(Box& out) const;
    /// The button the keyboard's focus is on, or empty.
    std::string focused() const;
    bool help_shown() const;
    /// The on-screen driving buttons are off the screen: the player drives with keys or a pad.
    bool driving_by_keys() const;

    /// Holds the accelerator (the benchmark drives with it).
    void hold_accelerator(bool on) { accelerator_ = on; }
    bool accelerator_held() const { return accelerator_; }
    /// Lets `pilot` set the driving input each frame instead of the devices;
    /// empty gives the devices back.
    void set_pilot(std::function<void(bl::DrivingInput&)> pilot) { pilot_ = std::move(pilot); }
    /// Lets the pilot drive; false when there is none.
    bool drive(bl::DrivingInput& in) const;
    /// The picture's quality as a check or the benchmark chose it; empty
    /// leaves it to the player's stored choice.
    void choose_quality(std::optional<bool> high) { quality_ = high; }
    const std::optional<bool>& quality_choice() const { return quality_; }

private:
    const UiView& ui_;
    const AdView& ads_;
    const DrivingControls& controls_;
    const Overlays& overlays_;
    const InputFocus& focus_;
    const Box& area_;
    bool accelerator_ = false;
    std::function<void(bl::DrivingInput&)> pilot_;
    std::optional<bool> quality_;
};

/// Moves the mouse to (x, y) in window units and presses or releases its
/// left button, as SDL would report it to `front`.
void mouse_at(FrontEnd& front, float x, float y, bool down);

}  // namespace desktop
