#include "scenes/scenes.h"

namespace scenes {

void add_menu_ads_objects(bl::SceneBuilder& b) { (void)b; }

}  // namespace scenes
