#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/settings.h"
#include "app/desktop/ui_view.h"

union SDL_Event;
struct _SDL_GameController;

namespace bl {
class Engine;
}

namespace desktop {

/// What the player asks of the car this frame, from every device at once.
struct DrivingIntent {
    bool accelerate = false, brake = false, left = false, right = false, handbrake = false;
    float tilt = 0;   ///< -1 left .. 1 right: a controller's stick, else the mouse's x
    float wheel = 0;  ///< -1 .. 1: the on-screen steering wheel
    float stick =
        0;  ///< -1 left .. 1 right: a controller's stick, which steers the buttons scheme in proportion
};

/// Turns SDL's events into the engine's keyboard (key codes of
/// platform/input/keyboard.h), pointers for the UI, game controllers and the
/// driving intent. Keys bound to an action in the settings also press the
/// action's own game key (accelerate: Up, brake: Down, left: Left, right:
/// Right, handbrake: Space, pause: Escape), so the game sees one key whatever
/// the binding.
class InputRouter {
public:
    InputRouter();
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    /// Binds keys from the settings; names SDL does not know are skipped.
    void bind(const Settings& settings);
    /// `window_w`, `window_h`: the window in the units of mouse events.
    void handle(const SDL_Event& e, bl::Engine& engine, int window_w, int window_h);
    /// Lets go of every key and pointer (the window lost the focus).
    void release_all(bl::Engine& engine);
    /// Clears this frame's pointer edges; call after the UI has seen them.
    void end_frame();

    const std::vector<Pointer>& pointers() const { return pointers_; }
    /// The keys, controller and tilt emulation of this frame; the UI adds the
    /// on-screen controls. `mouse_tilt`: steer by the mouse's x when no
    /// controller is connected (the tilt scheme on a desktop).
    DrivingIntent intent(bool mouse_tilt) const;
    bool controller_connected() const { return controller_ != nullptr; }
    /// The device's own tilt, -1 left .. 1 right (a phone's orientation, where
    /// the browser gives it); it steers the tilt scheme before the mouse does.
    void set_device_tilt(float tilt) { device_tilt_ = std::clamp(tilt, -1.0f, 1.0f); }
    std::string controller_name() const;
    /// The bound key names of an action, for the help overlay.
    std::string keys_of(Action a) const;
    /// The first `most` keys of an action as a key cap shows them, in capitals
    /// ("Escape" as "ESC"), with " / " between: "UP / W".
    std::string cap_of(Action a, std::size_t most = 2) const;
    /// The bl::key code of an SDL keycode, or -1 when the game has none for it.
    static int game_key(int sdl_keycode);
    /// The game key codes a press of `sdl_keycode` stands for: its own, and
    /// the game key of each action it is bound to (P, bound to pause, is Escape too).
    std::vector<int> game_codes(int sdl_keycode) const;
    /// `sdl_keycode` is bound to a driving action (not pause).
    bool drives(int sdl_keycode) const;

private:
    void press_action(bl::Engine& engine, int action, bool down);
    void hold_code(bl::Engine& engine, int code, bool down);
    std::array<std::vector<int>, action_count> bound_;  // SDL keycodes per action
    std::array<int, action_count> held_{};              // bound keys held per action
    std::vector<int> keys_down_;                        // SDL keycodes held
    std::array<int, 512> code_holds_{};                 // reasons each game key is held
    std::vector<Pointer> pointers_;
    _SDL_GameController* controller_ = nullptr;
    int controller_id_ = -1;
    float mouse_x_ = 0.5f;  // 0..1 across the window
    std::optional<float> device_tilt_;
    Settings names_;
};

}  // namespace desktop
