#pragma once

#include <cstdint>
#include <vector>

union SDL_Event;

namespace bl {
class Engine;
class DrivingInput;
}  // namespace bl

namespace desktop {

class AdView;
class DrivingControls;
class InputRouter;
class Overlays;
class UiView;
class Window;
struct Settings;

/// Who hears the player's keys, where the keyboard's focus goes, and which
/// device drives the car.
///
/// Keys are the window's before they are the game's: the help and a
/// full-screen advertisement take them first (Escape closes either, once an
/// advertisement's close button shows; the pause keys and the help key do
/// nothing over an advertisement, which suspends the game already), then a
/// button on screen whose shortcut answers the key (Escape and P pause and
/// resume, Escape goes back a screen and closes a dialog). Outside a race, or
/// while a panel or dialog is up, the arrows and Tab move the focus and Enter
/// presses it, and keys no button takes stay away from what lies under the
/// dialog. Everything else reaches the game. A key the window took is the
/// window's until it is released.
///
/// Pointers show the on-screen driving buttons; keys and pads hide them a
/// moment after they start to drive.
class InputFocus {
public:
    InputFocus(bl::Engine& engine, Window& window, Settings& settings, InputRouter& input, UiView& ui,
               AdView& ads, const DrivingControls& controls, Overlays& overlays);

    /// One SDL event, after the UI toolkit has seen it.
    void handle(const SDL_Event& e);
    /// The on-screen driving buttons are off the screen: the player drives with keys or a pad.
    bool driving_by_keys() const;
    /// Sets the driving input from the devices, the on-screen pedals and the wheel.
    void feed_driving(bl::DrivingInput& in) const;

private:
    /// What a key press does before the game sees it; true when it was taken.
    bool take_key(int sdl_key, bool shift, bool repeat);
    /// The same for a game controller's button.
    bool take_pad_button(int button);
    /// The UI listens to the arrows and Enter: outside a race, or under a panel.
    bool menu_keys() const;
    /// A full-screen advertisement is on screen.
    bool advert_up() const;
    void pointer_activity();
    void driving_activity();

    bl::Engine& engine_;
    Window& window_;
    Settings& settings_;
    InputRouter& input_;
    UiView& ui_;
    AdView& ads_;
    const DrivingControls& controls_;
    Overlays& overlays_;
    std::vector<int> swallowed_keys_;  // SDL keys whose press the window took: their release is its too
    std::uint32_t swallowed_pad_ = 0;  // the same for controller buttons, a bit each
    bool keys_driving_ = false;
    double keys_since_ = 0;
    float mouse_x_ = -1, mouse_y_ = -1;
    float mouse_travel_ = 0;
};

}  // namespace desktop
