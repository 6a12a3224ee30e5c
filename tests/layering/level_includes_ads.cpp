// Builds: the level scene sits above the advertising; the twin of the probes that must fail.
#include "game/ads/admob_manager.h"
