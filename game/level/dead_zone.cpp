/*
 * Turns two world limits into trigger contacts. Each Update compares the player car's position
 * with a height or a flat distance and reports one contact on the step from inside to outside. The
 * stored flag makes that edge and keeps its value while the car is missing or inactive.
 */
#include "game/level/dead_zone.h"

#include "game/level/car_manager.h"
#include "platform/engine/engine.h"

void DeadZone::describe(bl::ClassBuilder<DeadZone>& c) {
    c.field("cause", &DeadZone::cause).field("water", &DeadZone::water);
}

void WorldFloor::Update() {
    CarManager* car = CarManager::Instance.get();
    if (!car || !car->gameObject().active_in_hierarchy()) return;
    const bool below = car->transform().position().y < height;
    if (below && !below_) engine().trigger_contact(car->gameObject(), gameObject());
    below_ = below;
}

void WorldFloor::describe(bl::ClassBuilder<WorldFloor>& c) { c.field("height", &WorldFloor::height); }

void WorldEdge::Start() {
    // Without a point and a positive reach there is nothing to measure from, so Update then
    // reports no contact.
    built_ = !line.empty() && reach > 0;
    if (built_) ground_ = bl::FlatReach(line, reach);
}

void WorldEdge::Update() {
    CarManager* car = CarManager::Instance.get();
    if (!built_ || !car || !car->gameObject().active_in_hierarchy()) return;
    const bool out = !ground_.within(car->transform().position());
    if (out && !out_) engine().trigger_contact(car->gameObject(), gameObject());
    out_ = out;
}

void WorldEdge::describe(bl::ClassBuilder<WorldEdge>& c) {
    c.field("line", &WorldEdge::line).field("reach", &WorldEdge::reach);
}
