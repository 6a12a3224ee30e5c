/*
 * Polls the player car each frame and turns its speed into a whole number for the label.
 */
#include "game/level/speedometer.h"

#include <cmath>
#include <string>

#include "game/level/car_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"

void Speedometer::Update() {
    if (!text) return;
    float speed = 0;  // a hidden car (after the finish) stands still on the dial
    if (CarManager* car = CarManager::Instance.get(); car && car->gameObject().active_in_hierarchy())
        if (auto* vc = car->gameObject().get_component<bl::VehicleController>()) speed = vc->speed();
    // The sign is dropped, so reversing reads as positive; 10 m/s gives 36.
    const float kmh = std::fabs(speed) * 3.6f;
    // Infinity and NaN show as 0, and the cap keeps the rounding in range.
    const int whole = std::isfinite(kmh) ? static_cast<int>(std::lround(std::min(kmh, 9999.0f))) : 0;
    // `shown_` starts at -1, which no reading equals, so the first one is written.
    if (whole == shown_) return;
    shown_ = whole;
    text->text = std::to_string(whole) + " KM/H";
}

void Speedometer::describe(bl::ClassBuilder<Speedometer>& c) { c.field("text", &Speedometer::text); }
