// Must not build: the platform layer knows nothing of the game.
#include "game/state/pref_keys.h"
