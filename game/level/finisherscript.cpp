/*
 * Runs the end-of-level display. Start hides the camera and the display cars and poses the chosen
 * one in advance; a counted crossing hides the driving controls and starts a timed routine that
 * switches car and camera on. The car is looked up anew from the stored index each time, so both
 * steps agree as long as that key stays the same.
 */
#include "game/level/finisherscript.h"

#include <algorithm>

#include "game/level/car_manager.h"
#include "game/level/game_manager.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

bl::SceneObject* Finisherscript::chosen_dummy() const {
    // The same nearest-entry rule as the level controller's choice of the car.
    if (DummyCars.empty()) return nullptr;
    int id = engine().prefs().get_int(game::keys::CarID);
    // The sign is tested before the cast, since a negative int would turn into a huge size_t and
    // pick the last car. With 3 cars, -1 gives 0 and 7 gives min(7, 2) = 2.
    std::size_t at = id < 0 ? 0 : std::min(static_cast<std::size_t>(id), DummyCars.size() - 1);
    return DummyCars[at];
}

void Finisherscript::Start() {
    bl::SceneObject* placer = engine().find("CarPlacer");
    CarPlacer = placer ? &placer->transform() : nullptr;
    if (cam) cam->set_active(false);
    for (bl::SceneObject* d : DummyCars)
        if (d) d->set_active(false);
    if (bl::SceneObject* d = chosen_dummy(); d && CarPlacer) {
        d->transform().set_position(CarPlacer->position());
        d->transform().set_rotation(CarPlacer->rotation());
    }
    once = false;
}

void Finisherscript::OnTriggerEnter(bl::SceneObject& other) {
    if (!other.compare_tag("Player") || once) return;
    // A crossing that does not count (a checkpoint missed, the car failed) is no finish.
    if (auto* car = other.get_component<CarManager>(); car && !car->finish_counts()) return;
    if (GameManager* gm = GameManager::Instance.get(); gm && gm->Controlls) gm->Controlls->set_active(false);
    start_routine(show());
    // Set only for a crossing that counted, so a rejected one leaves the line armed.
    once = true;
}

void Finisherscript::ShowCam() { start_routine(show()); }

bl::Routine Finisherscript::show() {
    co_await bl::wait_seconds(0.5f);
    if (bl::SceneObject* d = chosen_dummy()) d->set_active(true);
    if (cam) cam->set_active(true);
}

void Finisherscript::describe(bl::ClassBuilder<Finisherscript>& c) {
    c.field("cam", &Finisherscript::cam)
        .field("CarPlacer", &Finisherscript::CarPlacer)
        .field("DummyCars", &Finisherscript::DummyCars)
        .field("once", &Finisherscript::once)
        .op("ShowCam", &Finisherscript::ShowCam);
}
