#include "app/desktop/input_focus.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/desktop/ad_view.h"
#include "app/desktop/driving_controls.h"
#include "app/desktop/input_router.h"
#include "app/desktop/overlays.h"
#include "app/desktop/settings.h"
#include "app/desktop/ui_view.h"
#include "app/desktop/window.h"
#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/input/keyboard.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

namespace {
constexpr double kKeysHideAfter = 2.0;  // seconds of driving by keys before the on-screen buttons go
constexpr float kPointerTravel = 24;    // window units the mouse moves before it counts as the driver

bool holds(std::string_view s, const char* w) { return s.find(w) != std::string_view::npos; }
}  // namespace

InputFocus::InputFocus(bl::Engine& engine, Window& window, Settings& settings, InputRouter& input, UiView& ui,
                       AdView& ads, const DrivingControls& controls, Overlays& overlays)
    : engine_(engine),
      window_(window),
      settings_(settings),
      input_(input),
      ui_(ui),
      ads_(ads),
      controls_(controls),
      overlays_(overlays) {}

bool InputFocus::advert_up() const {
    // The engine is suspended from the moment it is shown, before it is first drawn.
    return ads_.covering() || engine_.suspended();
}

bool InputFocus::menu_keys() const { return ui_.modal() || !controls_.in_level(); }

void InputFocus::pointer_activity() {
    keys_driving_ = false;
    mouse_travel_ = 0;
}

void InputFocus::driving_activity() {
    if (keys_driving_) return;
    keys_driving_ = true;
    keys_since_ = engine_.real_time();
}

bool InputFocus::driving_by_keys() const {
    return keys_driving_ && engine_.real_time() - keys_since_ >= kKeysHideAfter;
}

bool InputFocus::take_key(int sdl_key, bool shift, bool repeat) {
    const std::vector<int> codes = input_.game_codes(sdl_key);
    auto is = [&](int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    const bool escape = is(bl::key::Escape);
    if (overlays_.help()) {
        if (escape && !repeat) overlays_.set_help(false);
        return true;  // the help is a dialog: nothing under it hears the keys
    }
    if (advert_up()) {
        // Escape is the advertisement's own back key; P, the pause key, has
        // nothing to pause: the game is suspended behind it already.
        if (sdl_key == SDLK_ESCAPE && !repeat) ads_.close_by_key();
        return true;
    }
    // Enter presses the focused button first; without a focus it is the
    // screen's default button (the one whose shortcut is Return).
    const bool enter = sdl_key == SDLK_RETURN || sdl_key == SDLK_KP_ENTER;
    if (enter && !repeat && menu_keys() && ui_.press_focus()) return true;
    if (!repeat)
        for (int code : codes)
            if (ui_.press_key(code)) return true;
    if (!menu_keys()) return false;
    switch (sdl_key) {
        case SDLK_TAB: ui_.cycle_focus(!shift); return true;
        case SDLK_UP: ui_.move_focus(0, -1); return true;
        case SDLK_DOWN: ui_.move_focus(0, 1); return true;
        case SDLK_LEFT: ui_.move_focus(-1, 0); return true;
        case SDLK_RIGHT: ui_.move_focus(1, 0); return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!repeat) ui_.cycle_focus(true);  // nothing to press yet: show where the focus starts
            return true;
        default: break;
    }
    // Under a panel or a dialog the keys stay with it: Escape must not reach
    // the showroom's quit question under the settings, say.
    return ui_.modal();
}

bool InputFocus::take_pad_button(int button) {
    const bool back = button == SDL_CONTROLLER_BUTTON_B;
    const bool pause = button == SDL_CONTROLLER_BUTTON_START || button == SDL_CONTROLLER_BUTTON_BACK;
    if (overlays_.help()) {
        if (back || pause) overlays_.set_help(false);
        return true;
    }
    if (advert_up()) {
        if (back) ads_.close_by_key();  // start and back would pause: the game is suspended already
        return true;
    }
    if (pause && ui_.press_key(bl::key::Escape)) return true;
    if (!menu_keys()) return false;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: ui_.move_focus(0, -1); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: ui_.move_focus(0, 1); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: ui_.move_focus(-1, 0); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: ui_.move_focus(1, 0); return true;
        case SDL_CONTROLLER_BUTTON_A:
            if (!ui_.press_focus() && !ui_.press_key(bl::key::Return)) ui_.cycle_focus(true);
            return true;
        case SDL_CONTROLLER_BUTTON_B: ui_.press_key(bl::key::Escape); return true;
        default: break;
    }
    return ui_.modal();
}

void InputFocus::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int k = e.key.keysym.sym;
            auto swallowed = std::find(swallowed_keys_.begin(), swallowed_keys_.end(), k);
            if (e.type == SDL_KEYUP) {
                if (swallowed != swallowed_keys_.end()) {
                    swallowed_keys_.erase(swallowed);
                    return;
                }
                break;
            }
            const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            if (swallowed != swallowed_keys_.end()) {
                if (e.key.repeat) {
                    take_key(k, shift, true);  // a held arrow goes on moving the focus
                    return;
                }
                swallowed_keys_.erase(swallowed);  // a fresh press: the release went astray
            }
            if (!e.key.repeat && (k == SDLK_F11 || k == SDLK_F1)) {
                if (k == SDLK_F11) {
                    window_.set_fullscreen(!window_.fullscreen());
                    settings_.fullscreen = window_.fullscreen();
                } else if (!advert_up()) {
                    overlays_.set_help(!overlays_.help());  // the help waits for the advertisement to close
                }
                swallowed_keys_.push_back(k);
                return;
            }
            if (e.key.repeat) break;
            if (take_key(k, shift, false)) {
                swallowed_keys_.push_back(k);
                return;
            }
            if (controls_.in_level() && input_.drives(k)) driving_activity();
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int b = e.cbutton.button;
            const std::uint32_t bit = b >= 0 && b < 32 ? 1u << b : 0u;
            if (e.type == SDL_CONTROLLERBUTTONUP) {
                if (swallowed_pad_ & bit) {
                    swallowed_pad_ &= ~bit;
                    return;
                }
                break;
            }
            if (take_pad_button(b)) {
                swallowed_pad_ |= bit;
                return;
            }
            if (controls_.in_level()) driving_activity();
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (controls_.in_level() && std::abs(e.caxis.value) > 8000) driving_activity();
            break;
        case SDL_WINDOWEVENT:
            // Keys let go while the window was away come back as fresh presses.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                swallowed_keys_.clear();
                swallowed_pad_ = 0;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
            pointer_activity();
            ui_.clear_focus();
            break;
        case SDL_MOUSEMOTION: {
            const float x = static_cast<float>(e.motion.x), y = static_cast<float>(e.motion.y);
            if (mouse_x_ >= 0) mouse_travel_ += std::fabs(x - mouse_x_) + std::fabs(y - mouse_y_);
            mouse_x_ = x;
            mouse_y_ = y;
            if (mouse_travel_ > kPointerTravel) pointer_activity();
            break;
        }
        default: break;
    }
    int ww = 0, wh = 0;
    window_.window_size(ww, wh);
    input_.handle(e, engine_, ww, wh);
}

void InputFocus::feed_driving(bl::DrivingInput& in) const {
    // Only the tilt scheme reads the mouse's position: elsewhere a pointer
    // resting over the window steers nothing.
    const bool tilt = bl::VehicleController::accelerometer_steering;
    DrivingIntent d = input_.intent(tilt && !input_.controller_connected());
    // The on-screen pedals and buttons of the level's control panel, by their names.
    bool gas = false, brake = false, left = false, right = false;
    static constexpr std::string_view kPedals[] = {"AccelerateButton", "BrakeButton", "SteerLeftButton",
                                                   "SteerRightButton"};
    for (std::string_view n : kPedals) {
        if (!ui_.held(n)) continue;
        if (holds(n, "Accel")) gas = true;
        if (holds(n, "Brake")) brake = true;
        if (holds(n, "Left")) left = true;
        if (holds(n, "Right")) right = true;
    }
    in.accelerate = d.accelerate || gas;
    in.brake = d.brake || brake;
    in.left = d.left || left;
    in.right = d.right || right;
    in.tilt = d.tilt;
    in.wheel = controls_.wheel();
    in.stick = d.stick;
}

}  // namespace desktop
