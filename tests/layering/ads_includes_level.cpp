// Must not build: the ad manager depends on no scene.
#include "game/level/game_manager.h"
