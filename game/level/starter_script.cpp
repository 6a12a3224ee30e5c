/*
 * Moves its own object to the scene's spawn point, then runs a coroutine that swaps the countdown
 * displays one by one. The controls and the level clock come on together at its end, 4 x 1.5 = 6 s
 * after it starts.
 */
#include "game/level/starter_script.h"

#include "game/level/game_manager.h"
#include "platform/engine/engine.h"

using bl::show;

void StarterScript::Start() {
    // Clears whatever the scene left visible, so the countdown begins from a known state.
    for (bl::SceneObject* o : {Three, two, one, go, Controlls}) show(o, false);
    show(MainCam, true);
    // Without a tagged object the transform keeps its place from the scene.
    if (bl::SceneObject* spawner = engine().find_with_tag("Spawner")) {
        transform().set_position(spawner->transform().position());
        transform().set_rotation(spawner->transform().rotation());
    }
    start_routine(startit());
}

bl::Routine StarterScript::startit() {
    show(Three, true);
    co_await bl::wait_seconds(1.5f);
    show(Three, false);
    show(two, true);
    co_await bl::wait_seconds(1.5f);
    show(two, false);
    show(one, true);
    co_await bl::wait_seconds(1.5f);
    show(one, false);
    show(MainCam, true);
    show(go, true);
    co_await bl::wait_seconds(1.5f);
    show(go, false);
    show(Controlls, true);
    // Set last, so the countdown is over before the flag goes up.
    if (GameManager* gm = GameManager::Instance.get()) gm->Starttime = true;
}

void StarterScript::describe(bl::ClassBuilder<StarterScript>& c) {
    c.field("Three", &StarterScript::Three)
        .field("two", &StarterScript::two)
        .field("one", &StarterScript::one)
        .field("go", &StarterScript::go)
        .field("Controlls", &StarterScript::Controlls)
        .field("MainCam", &StarterScript::MainCam);
}
