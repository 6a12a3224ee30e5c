/*
 * Keeps a running picture of the keyboard, the mouse, the fingers and one game controller, built
 * from SDL events. A key goes from handle() to hold_code() for its own game code, and through
 * press_action() for the actions bound to it; counts at both stages let several sources share one
 * game key. Pointer edges gather until end_frame() clears them, while intent() reads the held
 * actions and polls the controller without changing anything. Until bind() has run, no key reaches
 * an action.
 */
#include "app/desktop/input_router.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/input/keyboard.h"

namespace desktop {

namespace {
// Indexed by Action, so the entries have to stay in that enum's order.
constexpr int kActionKey[action_count] = {bl::key::Up,    bl::key::Down,  bl::key::Left,
                                          bl::key::Right, bl::key::Space, bl::key::Escape};
constexpr float kDeadZone = 0.15f;

// What lies beyond the dead zone is stretched back to the full range, so the value grows from 0
// instead of jumping to 0.15: a reading of 0.575 gives (0.575 - 0.15) / 0.85 = 0.5. The clamp
// matters for SDL's lowest reading, -32768, which divides to slightly under -1.
float axis(_SDL_GameController* c, SDL_GameControllerAxis a) {
    float v = static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
    if (std::fabs(v) < kDeadZone) return 0;
    return std::clamp((v - std::copysign(kDeadZone, v)) / (1 - kDeadZone), -1.0f, 1.0f);
}
}  // namespace

InputRouter::InputRouter() { pointers_.reserve(8); }

InputRouter::~InputRouter() {
    if (controller_) SDL_GameControllerClose(controller_);
}

// Keypad Enter and Return share one code. hold_code() counts its holds, so letting go of one while
// the other is down keeps it pressed.
int InputRouter::game_key(int k) {
    if (k >= 'a' && k <= 'z') return k;
    if (k >= '0' && k <= '9') return k;
    switch (k) {
        case SDLK_ESCAPE: return bl::key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return bl::key::Return;
        case SDLK_SPACE: return bl::key::Space;
        case SDLK_UP: return bl::key::Up;
        case SDLK_DOWN: return bl::key::Down;
        case SDLK_RIGHT: return bl::key::Right;
        case SDLK_LEFT: return bl::key::Left;
        default: break;
    }
    if (k == SDLK_TAB) return bl::key::Tab;
    if (k >= SDLK_F1 && k <= SDLK_F12) return bl::key::F1 + (k - SDLK_F1);
    if (k > 32 && k < 127) return k;
    return -1;
}

// The key's own code comes first, and the search before each addition keeps the codes unique: the
// Up arrow bound to accelerate gives Up once, not twice.
std::vector<int> InputRouter::game_codes(int sdl_keycode) const {
    std::vector<int> out;
    if (int own = game_key(sdl_keycode); own >= 0) out.push_back(own);
    for (int a = 0; a < action_count; ++a)
        for (int b : bound_[static_cast<std::size_t>(a)])
            if (b == sdl_keycode && std::find(out.begin(), out.end(), kActionKey[a]) == out.end())
                out.push_back(kActionKey[a]);
    return out;
}

bool InputRouter::drives(int sdl_keycode) const {
    for (int a = 0; a < action_count; ++a) {
        if (static_cast<Action>(a) == Action::pause) continue;
        for (int b : bound_[static_cast<std::size_t>(a)])
            if (b == sdl_keycode) return true;
    }
    return false;
}

void InputRouter::bind(const Settings& settings) {
    // Keeps the names as written for keys_of() and cap_of(); the lists below hold just the
    // keycodes SDL finds for them.
    names_ = settings;
    for (int a = 0; a < action_count; ++a) {
        auto& list = bound_[static_cast<std::size_t>(a)];
        list.clear();
        for (const auto& n : settings.keys[static_cast<std::size_t>(a)]) {
            SDL_Keycode k = SDL_GetKeyFromName(n.c_str());
            if (k != SDLK_UNKNOWN) list.push_back(k);
        }
    }
}

std::string InputRouter::keys_of(Action a) const {
    std::string out;
    for (const auto& n : names_.keys[static_cast<std::size_t>(a)]) out += (out.empty() ? "" : " / ") + n;
    return out;
}

std::string InputRouter::cap_of(Action a, std::size_t most) const {
    std::string out;
    const auto& names = names_.keys[static_cast<std::size_t>(a)];
    for (std::size_t i = 0; i < names.size() && i < most; ++i) {
        std::string n = names[i] == "Escape" ? "ESC" : names[i];
        // toupper() is undefined for most negative values, which a plain char can give for bytes
        // above 127.
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out += (out.empty() ? "" : " / ") + n;
    }
    return out;
}

// The first hold presses the engine's key and the last one to end releases it. With the Up arrow
// bound to accelerate, one press counts 2, from the key itself and from the action, yet the engine
// sees a single press and, back at 0, a single release.
void InputRouter::hold_code(bl::Engine& engine, int code, bool down) {
    // game_key() gives -1 for a key without a game code, and such keys end here.
    if (code < 0 || code >= static_cast<int>(code_holds_.size())) return;
    int& n = code_holds_[static_cast<std::size_t>(code)];
    if (down) {
        if (n++ == 0) engine.keyboard().press(code);
    } else if (n > 0 && --n == 0) {
        engine.keyboard().release(code);
    }
}

// Counts keys per action: with W and Up both bound to accelerate, letting go of W while Up is down
// leaves the count at 1 and the action on.
void InputRouter::press_action(bl::Engine& engine, int action, bool down) {
    int& n = held_[static_cast<std::size_t>(action)];
    if (down) {
        if (n++ == 0) hold_code(engine, kActionKey[action], true);
    } else if (n > 0 && --n == 0) {
        hold_code(engine, kActionKey[action], false);
    }
}

void InputRouter::release_all(bl::Engine& engine) {
    for (std::size_t c = 0; c < code_holds_.size(); ++c)
        if (code_holds_[c] > 0) engine.keyboard().release(static_cast<int>(c));
    // Counts and held keys are forgotten together. handle() then ignores the late release of a
    // key, and the late release of a controller button finds a count of 0 in hold_code().
    code_holds_.fill(0);
    held_.fill(0);
    keys_down_.clear();
    for (auto& p : pointers_)
        if (p.down) {
            p.down = false;
            p.released = true;
        }
}

void InputRouter::end_frame() {
    // A lifted finger goes only now, so the frame still sees its release. The mouse, id 0, stays
    // listed with its button up.
    std::erase_if(pointers_, [](const Pointer& p) { return !p.down && p.id != 0; });
    for (auto& p : pointers_) p.pressed = p.released = false;
}

void InputRouter::handle(const SDL_Event& e, bl::Engine& engine, int window_w, int window_h) {
    auto mouse = [&]() -> Pointer& {
        for (auto& p : pointers_)
            if (p.id == 0) return p;
        pointers_.push_back(Pointer{});
        return pointers_.back();
    };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const int k = e.key.keysym.sym;
            const bool was = std::find(keys_down_.begin(), keys_down_.end(), k) != keys_down_.end();
            if (down == was) break;  // auto-repeat, or a release of a key pressed before we looked
            if (down) keys_down_.push_back(k);
            else std::erase(keys_down_, k);
            hold_code(engine, game_key(k), down);
            for (int a = 0; a < action_count; ++a)
                for (int b : bound_[static_cast<std::size_t>(a)])
                    if (b == k) press_action(engine, a, down);
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL can report a touch as mouse events as well; taking both would give one finger
            // two pointers.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouse().x = static_cast<float>(e.motion.x);
            mouse().y = static_cast<float>(e.motion.y);
            if (window_w > 0) mouse_x_ = static_cast<float>(e.motion.x) / static_cast<float>(window_w);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Pointer& p = mouse();
            p.x = static_cast<float>(e.button.x);
            p.y = static_cast<float>(e.button.y);
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Edges add up within a frame: a click that starts and ends before end_frame() leaves
            // pressed and released both set with down false, so it is not lost.
            if (down && !p.down) p.pressed = true;
            if (!down && p.down) p.released = true;
            p.down = down;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The mask keeps SDL's 64-bit finger id within a positive int, and adding 1 keeps it
            // off 0, the mouse's id.
            const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0x3fffffff);
            auto it = std::find_if(pointers_.begin(), pointers_.end(),
                                   [&](const Pointer& p) { return p.id == id; });
            if (it == pointers_.end()) {
                // Only the start of a touch makes a pointer. With eight listed, the mouse
                // included, a further finger is ignored.
                if (e.type != SDL_FINGERDOWN || pointers_.size() >= 8) break;
                pointers_.push_back(Pointer{id});
                it = pointers_.end() - 1;
            }
            // SDL gives finger positions as fractions of the window: 0.5 across a width of 1280
            // becomes 640, in the units of the mouse.
            it->x = e.tfinger.x * static_cast<float>(window_w);
            it->y = e.tfinger.y * static_cast<float>(window_h);
            if (e.type == SDL_FINGERDOWN && !it->down) it->pressed = true, it->down = true;
            if (e.type == SDL_FINGERUP && it->down) it->released = true, it->down = false;
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!controller_) {
                // `which` is a device index on arrival but an instance id on removal, so the
                // instance id is stored for the removal case to compare.
                controller_ = SDL_GameControllerOpen(e.cdevice.which);
                if (controller_)
                    controller_id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller_ && e.cdevice.which == controller_id_) {
                SDL_GameControllerClose(controller_);
                controller_ = nullptr;
                controller_id_ = -1;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Start and Back pause, as Escape does; the rest is read as axes and buttons below.
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START ||
                e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK)
                hold_code(engine, bl::key::Escape, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            // Releases made while another window has the focus may not arrive here, and their keys
            // would stay pressed in the game.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all(engine);
            break;
        default: break;
    }
}

DrivingIntent InputRouter::intent(bool mouse_tilt) const {
    DrivingIntent d;
    auto held = [&](Action a) { return held_[static_cast<std::size_t>(a)] > 0; };
    d.accelerate = held(Action::accelerate);
    d.brake = held(Action::brake);
    d.left = held(Action::left);
    d.right = held(Action::right);
    d.handbrake = held(Action::handbrake);
    if (controller_) {
        auto button = [&](SDL_GameControllerButton b) {
            return SDL_GameControllerGetButton(controller_, b) != 0;
        };
        // The 0.2 applies after axis() has cut the dead zone, so a trigger answers beyond a raw
        // 0.15 + 0.2 * 0.85 = 0.32 of its travel.
        d.accelerate = d.accelerate || axis(controller_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.2f ||
                       button(SDL_CONTROLLER_BUTTON_A);
        d.brake = d.brake || axis(controller_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.2f ||
                  button(SDL_CONTROLLER_BUTTON_B);
        d.left = d.left || button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        d.right = d.right || button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        d.handbrake = d.handbrake || button(SDL_CONTROLLER_BUTTON_X);
        const float x = axis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
        d.tilt = x;   // the tilt scheme's tilt
        d.stick = x;  // the buttons scheme's steering, in proportion
    } else if (device_tilt_) {
        d.tilt = *device_tilt_;
    } else if (mouse_tilt) {
        // Full tilt comes before the window's edge: 0.75 across gives 0.25 * 2.4 = 0.6, and the
        // clamp takes over beyond about 0.92 or below 0.08.
        d.tilt = std::clamp((mouse_x_ - 0.5f) * 2.4f, -1.0f, 1.0f);
    }
    if (d.left || d.right) {
        // Keys steer the tilt and the wheel too, so every scheme drives from the keyboard.
        float k = (d.right ? 1.0f : 0.0f) - (d.left ? 1.0f : 0.0f);
        // Left and right together cancel to 0, which leaves the tilt found above in force.
        if (k != 0) d.tilt = k;
    }
    return d;
}

std::string InputRouter::controller_name() const {
    const char* n = controller_ ? SDL_GameControllerName(controller_) : nullptr;
    return n ? n : "";
}

}  // namespace desktop
