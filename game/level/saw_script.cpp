/*
 * Applies one fixed turn per Update call, with no delta time factor.
 */
#include "game/level/saw_script.h"

#include "platform/engine/scene_object.h"

void SawScript::Update() { transform().rotate_local(bl::Vec3::right(), -100.0f); }

void SawScript::describe(bl::ClassBuilder<SawScript>& c) { (void)c; }
