#include "scenes/scenes.h"

namespace scenes {

void add_menu_promo_objects(bl::SceneBuilder& b) { (void)b; }

}  // namespace scenes
