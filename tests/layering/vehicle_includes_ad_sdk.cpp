// Must not build: the game's support libraries stand on the engine core alone.
#include "platform/ads/ad_network.h"
