#include "game/registry.h"

#include "platform/platform_classes.h"

namespace game {

const bl::Registry& game_registry() {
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
