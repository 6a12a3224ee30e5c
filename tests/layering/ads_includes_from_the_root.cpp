// Builds: the ad manager by its path from the root; the twin of the probes that reach up.
#include "game/ads/admob_manager.h"
