#include "scenes/scenes.h"

namespace scenes {

bl::SceneData main_menu() {
    bl::SceneBuilder b("MainMenu");
    add_menu_ads_objects(b);
    add_menu_promo_objects(b);
    return std::move(b).build();
}

}  // namespace scenes
