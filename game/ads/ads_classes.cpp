#include "game/registry.h"

namespace game {

void register_ads_classes(bl::Registry& r) { (void)r; }

}  // namespace game
