/*
 * Registers the ad manager and its developer panel under their class names.
 */
#include "game/ads/ads_classes.h"

#include "game/ads/admob_manager.h"
#include "game/ads/admob_test_call.h"

namespace game {

void register_ads_classes(bl::Registry& r) {
    r.add<AdmobManager>("AdmobManager");
    r.add<AdmobTestCall>("AdmobTestCall");
}

}  // namespace game
