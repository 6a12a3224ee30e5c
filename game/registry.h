#pragma once

#include "platform/engine/reflect.h"

namespace game {

/// Every component class of the game and of the platform, declared once.
const bl::Registry& game_registry();

// Each subsystem adds its own classes.
void register_level_classes(bl::Registry& r);
void register_menu_classes(bl::Registry& r);
void register_ads_classes(bl::Registry& r);
void register_promo_classes(bl::Registry& r);

}  // namespace game
