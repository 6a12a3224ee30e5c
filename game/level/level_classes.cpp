#include "game/registry.h"

namespace game {

void register_level_classes(bl::Registry& r) { (void)r; }

}  // namespace game
