/*
 * Adds the cross-promotion component classes to a registry the caller owns, each under its class
 * name as text.
 */
#include "game/promo/promo_classes.h"

#include "game/promo/ias_handler.h"
#include "game/promo/ias_manager.h"
#include "game/promo/jar_loader.h"

namespace game {

void register_promo_classes(bl::Registry& r) {
    r.add<IAS_Manager>("IAS_Manager");
    r.add<IAS_Handler>("IAS_Handler");
    r.add<JarLoader>("JarLoader");
}

}  // namespace game
