#include "game/registry.h"

namespace game {

void register_menu_classes(bl::Registry& r) { (void)r; }

}  // namespace game
