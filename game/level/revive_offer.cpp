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
    // The offer's time runs only while the player can see it: not behind the
    // loading-advert panel (a full-screen advertisement suspends the game anyway).
    const bool covered = gm->loading_advert_panel && gm->loading_advert_panel->active_in_hierarchy();
    if (gm->failedrevivePanel && gm->failedrevivePanel->active_in_hierarchy() && !covered) gm->TimeDownads();
    if (gm->Controlls && gm->Controlls->active_in_hierarchy()) gameObject().set_active(false);
}

void ReviveOffer::describe(bl::ClassBuilder<ReviveOffer>& c) { (void)c; }
