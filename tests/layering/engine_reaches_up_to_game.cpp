// Must not build, though it lies in platform/engine: the platform knows nothing of the game.
#include "../../game/state/pref_keys.h"
