#include "game/registry.h"

namespace game {

void register_promo_classes(bl::Registry& r) { (void)r; }

}  // namespace game
