/*
 * Answers questions about the last picture by passing them to the views that drew it, and sends
 * made-up input the other way. The pilot that drive calls and the mouse events of mouse_at stand
 * in for the player's devices.
 */
#include "app/desktop/probes.h"

#include <SDL.h>

#include <cmath>

#include "app/desktop/ad_view.h"
#include "app/desktop/driving_controls.h"
#include "app/desktop/front_end.h"
#include "app/desktop/input_focus.h"
#include "app/desktop/overlays.h"

namespace desktop {

// All six are kept by reference and must outlive this object; safe_area therefore follows later
// changes to the caller's box.
Probes::Probes(const UiView& ui, const AdView& ads, const DrivingControls& controls, const Overlays& overlays,
               const InputFocus& focus, const Box& area)
    : ui_(ui), ads_(ads), controls_(controls), overlays_(overlays), focus_(focus), area_(area) {}

bool Probes::drawn_centre(std::string_view name, float& x, float& y) const {
    Box b;
    if (!ui_.rect_of(name, b)) return false;
    x = b.cx();
    y = b.cy();
    return true;
}

bool Probes::drawn_rect(std::string_view name, Box& out) const { return ui_.rect_of(name, out); }

// What lies on top hides the rest: a covering advertisement first, then the help, then the game.
// An advertisement without a close button yet gives an empty list.
std::vector<DrawnRect> Probes::pressable() const {
    std::vector<DrawnRect> out;
    Box b;
    if (ads_.covering()) {
        if (ads_.close_rect(b)) out.push_back({"AdCloseButton", b});
        return out;
    }
    if (overlays_.help()) {
        out.push_back({"HelpWindow", overlays_.help_box()});
        return out;
    }
    ui_.pressable(out);
    if (controls_.wheel_rect(b)) out.push_back({"SteeringWheel", b});
    return out;
}

bool Probes::banner_rect(Box& out) const { return ads_.banner_rect(out); }

std::string Probes::toast_shown() const { return overlays_.toast_shown(); }

bool Probes::toast_rect(Box& out) const { return overlays_.toast_rect(out); }

std::string Probes::focused() const { return ui_.focused(); }

bool Probes::help_shown() const { return overlays_.help(); }

bool Probes::driving_by_keys() const { return focus_.driving_by_keys(); }

bool Probes::drive(bl::DrivingInput& in) const {
    // Calling an empty std::function would throw.
    if (!pilot_) return false;
    pilot_(in);
    return true;
}

void mouse_at(FrontEnd& front, float x, float y, bool down) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(std::lround(x));
    // Rounded, as a plain cast would cut 10.6 to 10.
    e.motion.y = static_cast<int>(std::lround(y));
    front.handle(e);
    // SDL_Event is a union, so it is cleared of the motion's fields before it becomes a button
    // event.
    e = SDL_Event{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(std::lround(x));
    e.button.y = static_cast<int>(std::lround(y));
    front.handle(e);
}

}  // namespace desktop
