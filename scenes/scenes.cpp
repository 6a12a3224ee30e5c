#include "scenes/scenes.h"

namespace scenes {

void register_game_scenes(bl::Engine& engine) {
    engine.register_scene("MainMenu", main_menu);
    engine.register_scene("GamePlay", gameplay);
    engine.register_scene("AdTest", ad_test);
}

}  // namespace scenes
