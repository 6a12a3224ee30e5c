#include "game/level/revive_offer.h"

#include "game/level/game_manager.h"
#include "platform/engine/scene_object.h"

void ReviveOffer::OnEnable() {
    GameManager* gm = GameManager::Instance.get();
    if (gm && gm->failedrevivePanel) gm->failedrevivePanel->set_active(true);
}

void ReviveOffer::Update() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    if (gm->failedrevivePanel && gm->failedrevivePanel->active_in_hierarchy()) gm->TimeDownads();
    if (gm->Controlls && gm->Controlls->active_in_hierarchy()) gameObject().set_active(false);
}

void ReviveOffer::describe(bl::ClassBuilder<ReviveOffer>& c) { (void)c; }
