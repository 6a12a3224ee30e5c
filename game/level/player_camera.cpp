/*
 * Connects the follow camera on this object to the car, once at scene start, unless it already has
 * a target.
 */
#include "game/level/player_camera.h"

#include "game/level/game_manager.h"
#include "platform/camera/smooth_follow.h"
#include "platform/engine/assert.h"
#include "platform/engine/engine.h"

void PlayerCamera::Start() {
    BL_ASSERT((GameManager::Instance.empty() || GameManager::Instance->started()) &&
              "PlayerCamera starts before the level controller: put it after GameManager in scene order");
    auto* follow = gameObject().get_component<bl::SmoothFollow>();
    // A target already set wins over the tag lookup.
    if (!follow || follow->target) return;
    // With no tagged car the target stays null.
    if (bl::SceneObject* car = engine().find_with_tag("Player")) follow->target = &car->transform();
}

void PlayerCamera::describe(bl::ClassBuilder<PlayerCamera>& c) { (void)c; }
