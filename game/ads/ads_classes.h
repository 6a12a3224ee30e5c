#pragma once

#include "platform/engine/reflect.h"

namespace game {

/// Adds this subsystem's component classes to the registry.
void register_ads_classes(bl::Registry& r);

}  // namespace game
