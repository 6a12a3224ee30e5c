#pragma once

#include <vector>

#include "platform/engine/math.h"
#include "platform/render/particles.h"
#include "platform/shapes/render_list.h"

namespace bl {
class Engine;
class SceneObject;
}  // namespace bl

namespace desktop {

/// The small effects of a drive, started by what the player's car does in
/// the picture just drawn: dust off the road at speed, a splash when it
/// lands in water, sparks when it hits something hard, a burst when it
/// passes a checkpoint and confetti at the finish. Each is a few dozen
/// particles at most.
class Effects {
public:
    /// Starts what this frame calls for and moves the particles on by `dt` seconds.
    void update(bl::Engine& engine, const bl::RenderList& seen, float dt);
    const bl::ParticlePool& particles() const { return pool_; }
    /// Drops every particle and forgets the car (effects off, or a new scene).
    void clear();

private:
    bl::ParticlePool pool_{256};
    const bl::SceneObject* car_ = nullptr;
    bl::Vec3 last_position_;
    float last_speed_ = 0;
    bool has_last_ = false;
    float dust_due_ = 0;
    std::vector<const bl::SceneObject*> inside_, inside_now_;  // the zones the car is in
};

}  // namespace desktop
