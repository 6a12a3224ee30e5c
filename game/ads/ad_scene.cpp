/*
 * Keeps one scene pointer per kind beside a weak token of its owner's life, so the ad manager can
 * ask for the scene on screen without holding it alive.
 */
#include "game/ads/ad_scene.h"

#include "game/ads/admob_manager.h"
#include "platform/engine/component.h"

AdScene::Entry& AdScene::entry(Kind kind) {
    // Class-wide like the controllers' own `Instance` slots, and read the same way.
    static Entry menu, level;
    return kind == Kind::Menu ? menu : level;
}

void AdScene::attach(Kind kind, const bl::Component& owner, AdScene& scene) {
    if (!current(kind)) entry(kind) = {&scene, owner.life_token()};
}

AdScene* AdScene::current(Kind kind) {
    const Entry& e = entry(kind);
    // A kind never attached has an empty token, which also counts as expired.
    return e.life.expired() ? nullptr : e.scene;
}

void AdScene::describe_state(bl::ClassBuilder<AdmobManager>& c) {
    c.class_state(&entry(Kind::Menu)).class_state(&entry(Kind::Level)).on_reset([] {
        entry(Kind::Menu) = {};
        entry(Kind::Level) = {};
    });
}
