// The control scheme and the graphics quality choice.
#include <algorithm>
#include <string>
#include <string_view>

#include "game/level/game_manager.h"
#include "game/state/control_schemes.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"

using bl::show;

namespace keys = game::keys;

namespace {

struct Scheme {
    std::string_view label;
    bool accelerometer;
    bool wheel;
    bool back_shown;
    bool next_shown;
};
// The row number is the stored scheme number: row 0 sets neither steering flag, row 1 the
// accelerometer and row 2 the wheel. The first row hides controlback and the last hides
// controlnext, matching the limits where the steps stop.
constexpr Scheme kSchemes[] = {
    {game::kControlLabels[0], false, false, false, true},
    {game::kControlLabels[1], true, false, true, true},
    {game::kControlLabels[2], false, true, true, false},
};
}  // namespace

// The bound of 2 has to move together with the table's rows and with the limits in start_controls
// and Controlsup.
void GameManager::apply_control_scheme(int v) {
    if (v < 0 || v > 2) return;
    const Scheme& s = kSchemes[v];
    if (ControlsText) ControlsText->text = std::string(s.label);
    bl::VehicleController::accelerometer_steering = s.accelerometer;
    bl::VehicleController::wheel_steering = s.wheel;
    show(controlback, s.back_shown);
    show(controlnext, s.next_shown);
}

// A stored 7 leaves the scene alone but sets i to 2, so the next ControlsDown goes to 1.
void GameManager::start_controls() {
    int v = engine().prefs().get_int(keys::Controls);
    apply_control_scheme(v);  // values outside 0..2 leave the scene as it is
    // The steps count from a scheme in range, whatever the store holds.
    i = std::clamp(v, 0, 2);
}

void GameManager::Controlsup() {
    // Stops at 2 and does not wrap round. The choice is saved first and applied from the store, so
    // the scene shows what was kept.
    i = std::min(i + 1, 2);
    engine().prefs().set_int(keys::Controls, i);
    apply_control_scheme(engine().prefs().get_int(keys::Controls));
}

void GameManager::ControlsDown() {
    i = std::max(i - 1, 0);
    engine().prefs().set_int(keys::Controls, i);
    apply_control_scheme(engine().prefs().get_int(keys::Controls));
}

void GameManager::start_quality() {
    int q = engine().prefs().get_int(keys::qualup);
    // Another stored number leaves the four objects as the scene has them. Both calls write the
    // same number back.
    if (q == 1) QualityUp();
    else if (q == 0) QualityDown();
}

void GameManager::QualityUp() {
    show(qualhigh, true);
    show(quallow, false);
    engine().prefs().set_int(keys::qualup, 1);
    show(qualup, false);
    show(qualdown, true);
}

void GameManager::QualityDown() {
    show(qualhigh, false);
    show(quallow, true);
    engine().prefs().set_int(keys::qualup, 0);
    show(qualup, true);
    show(qualdown, false);
}
