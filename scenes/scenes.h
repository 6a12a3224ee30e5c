#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/scene_data.h"

namespace scenes {

class LevelCourses;

/// Registers every scene of the game by name. The level scene lays out the
/// courses of `courses`, which must outlive the engine's use of the scenes.
void register_game_scenes(bl::Engine& engine, const LevelCourses& courses);

bl::SceneData main_menu();
bl::SceneData gameplay(const LevelCourses& courses);
bl::SceneData ad_test();

// The menu scene is put together by its subsystems: each adds its own objects.
void add_menu_ads_objects(bl::SceneBuilder& b);
/// The cross-promotion manager, with its main banner views on `showroom` and
/// its backscreen views on `quit` (the dialog the back key opens).
void add_menu_promo_objects(bl::SceneBuilder& b, bl::SceneBuilder::Obj showroom, bl::SceneBuilder::Obj quit);

}  // namespace scenes
