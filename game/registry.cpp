/*
 * Builds the one registry of component classes on the first call, platform classes before the
 * game's, and returns that same object from then on.
 */
#include "game/registry.h"

#include "game/ads/ads_classes.h"
#include "game/level/level_classes.h"
#include "game/menu/menu_classes.h"
#include "game/promo/promo_classes.h"
#include "platform/platform_classes.h"

namespace game {

const bl::Registry& game_registry() {
    // The language runs this initializer once, even with concurrent first calls.
    static const bl::Registry registry = [] {
        bl::Registry r;
        bl::register_platform_classes(r);
        register_level_classes(r);
        register_menu_classes(r);
        register_ads_classes(r);
        register_promo_classes(r);
        return r;
    }();
    return registry;
}

}  // namespace game
