/*
 * Ties each menu component class to a text name in the registry it is handed; each name repeats
 * the C++ class name letter for letter, AdsPersonlize's spelling included.
 */
#include "game/menu/menu_classes.h"

#include "game/menu/ads_personlize.h"
#include "game/menu/main_menu_manager.h"
#include "game/menu/menu_settings.h"
#include "game/menu/menu_wiring.h"
#include "game/menu/showroom_answers.h"

namespace game {

void register_menu_classes(bl::Registry& r) {
    r.add<MainMenuManager>("MainMenuManager");
    r.add<MenuWiring>("MenuWiring");
    r.add<ShowroomAnswers>("ShowroomAnswers");
    r.add<MenuSettings>("MenuSettings");
    // The consent dialog of the menu scene.
    r.add<AdsPersonlize>("AdsPersonlize");
}

}  // namespace game
