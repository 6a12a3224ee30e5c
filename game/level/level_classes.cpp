/*
 * Fills the caller's registry with the component classes of a level, pairing each class with a
 * name. It is one flat run of add calls and keeps no state of its own.
 */
#include "game/level/level_classes.h"

#include "game/level/car_manager.h"
#include "game/level/dead_zone.h"
#include "game/level/finisherscript.h"
#include "game/level/first_race_hint.h"
#include "game/level/forcee.h"
#include "game/level/game_manager.h"
#include "game/level/ghost_car.h"
#include "game/level/level_notices.h"
#include "game/level/level_replay.h"
#include "game/level/player_camera.h"
#include "game/level/revive_offer.h"
#include "game/level/rotator_y.h"
#include "game/level/rotator_z.h"
#include "game/level/saw_script.h"
#include "game/level/speedometer.h"
#include "game/level/starter_script.h"
#include "game/level/up_down.h"

namespace game {

// The names are plain string literals, so renaming a C++ class does not change the name it is
// registered under. A new class needs its header above as well as a line here.
void register_level_classes(bl::Registry& r) {
    r.add<GameManager>("GameManager");
    r.add<CarManager>("CarManager");
    r.add<StarterScript>("StarterScript");
    r.add<FirstRaceHint>("FirstRaceHint");
    r.add<Finisherscript>("Finisherscript");
    r.add<SawScript>("SawScript");
    r.add<RotatorY>("RotatorY");
    r.add<RotatorZ>("RotatorZ");
    r.add<UpDown>("UpDown");
    r.add<forcee>("forcee");
    r.add<ReviveOffer>("ReviveOffer");
    r.add<PlayerCamera>("PlayerCamera");
    r.add<DeadZone>("DeadZone");
    // WorldFloor and WorldEdge have no header of their own name above; their declarations come in
    // through one of the others.
    r.add<WorldFloor>("WorldFloor");
    r.add<WorldEdge>("WorldEdge");
    r.add<LevelNotices>("LevelNotices");
    r.add<Speedometer>("Speedometer");
    r.add<LevelReplay>("LevelReplay");
    r.add<GhostCar>("GhostCar");
}

}  // namespace game
