/*
 * Ties each scene name to the function that builds it, the level's through a lambda holding
 * `courses` by reference.
 */
#include "scenes/scenes.h"

#include <string>

#include "scenes/level_courses.h"

namespace scenes {

void register_game_scenes(bl::Engine& engine, const LevelCourses& courses) {
    engine.register_scene("MainMenu", main_menu);
    engine.register_scene(std::string(kLevelScene), [&courses] { return gameplay(courses); });
    engine.register_scene("AdTest", ad_test);
}

}  // namespace scenes
