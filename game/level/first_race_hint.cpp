#include "game/level/first_race_hint.h"

#include "game/level/car_manager.h"
#include "game/level/game_manager.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

namespace keys = game::keys;
using bl::show;

void FirstRaceHint::Start() {
    const GameManager* gm = GameManager::Instance.get();
    counted_ = engine().prefs().get_int(keys::FinishedOnce) == 1 || (gm && gm->replayWatch);
    show(hint, !counted_);
    if (!counted_) start_routine(hide_at_go());
}

bl::Routine FirstRaceHint::hide_at_go() {
    // At the frame's end: the countdown lets the car go in a timed sequence
    // of the same frame, and the hint leaves as the driving controls come.
    for (;;) {
        co_await bl::end_of_frame();
        const GameManager* gm = GameManager::Instance.get();
        if (!gm || gm->Starttime) break;
    }
    show(hint, false);
}

void FirstRaceHint::Update() {
    if (counted_) return;
    if (const CarManager* car = CarManager::Instance.get(); car && car->success) {
        engine().prefs().set_int(keys::FinishedOnce, 1);
        counted_ = true;
    }
}

void FirstRaceHint::describe(bl::ClassBuilder<FirstRaceHint>& c) { c.field("hint", &FirstRaceHint::hint); }
