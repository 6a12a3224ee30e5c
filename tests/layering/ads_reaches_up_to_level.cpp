// Must not build, though it lies in game/ads beside the ad manager: the level is above it.
#include "../level/game_manager.h"
