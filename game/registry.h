#pragma once

#include "platform/engine/reflect.h"

namespace game {

/// Every component class of the game and of the platform, declared once.
const bl::Registry& game_registry();

}  // namespace game
