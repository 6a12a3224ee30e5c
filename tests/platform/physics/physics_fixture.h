#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene_data.h"
#include "platform/input/driving_input.h"
#include "platform/physics/physics_world.h"
#include "tests/support/probe.h"

namespace bl::test {

/// An engine with a physics world and a driving input, as the app has them.
struct PhysicsFixture : EngineFixture {
    PhysicsWorld& world;
    DrivingInput& input;

    PhysicsFixture()
        : world(engine.provide(std::make_shared<PhysicsWorld>(engine))),
          input(engine.provide(std::make_shared<DrivingInput>())) {
        engine.add_hooks({{}, [this](float dt) { world.step(dt); }});
    }
    void load(SceneBuilder b) {
        std::string name = b.peek().name;
        SceneData data = std::move(b).build();
        engine.register_scene(name, [data] { return data; });
        engine.load_scene(name);
        EXPECT_TRUE(engine.scene_errors().empty());
    }
    void seconds(double s, double dt = 1.0 / 60) { frames(static_cast<int>(s / dt + 0.5), dt); }
    SceneObject& obj(const std::string& name) {
        SceneObject* o = engine.find_any(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    /// The contact lines of the journal, in order.
    std::vector<std::string> contacts() const {
        std::vector<std::string> out;
        for (auto& l : journal)
            if (l.find(" trigger ") != std::string::npos || l.find(" collision ") != std::string::npos)
                out.push_back(l);
        return out;
    }
};

/// A flat ground whose top is at height 0, centred on the origin.
inline void add_ground(SceneBuilder& b, float size = 400, float length = 0) {
    b.object("Ground")
        .at({0, -0.5f, 0})
        .add("BoxCollider")
        .set("size", Vec3{size, 1, length > 0 ? length : size});
}

}  // namespace bl::test
