#include <memory>
#include <string>

#include "app/core/app.h"
#include "platform/input/driving_input.h"
#include "platform/physics/physics_world.h"

namespace app {

void install_physics_services(App& app) {
    bl::Engine& engine = app.engine();
    auto& world = engine.provide(std::make_shared<bl::PhysicsWorld>(engine));
    engine.provide(std::make_shared<bl::DrivingInput>());
    engine.add_hooks({{}, [&world](float dt) { world.step(dt); }});
    // Each scene starts in a world that has seen nothing: a level played on a
    // retry plays as it does when the game has just started.
    engine.on_scene_switch([&world](const std::string&) { world.begin_anew(); });
}

}  // namespace app
