#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/math.h"

namespace bl {

/// One short-lived speck of an effect: dust, a drop, a spark, confetti.
struct Particle {
    Vec3 position, velocity;
    Color color;
    float size = 0.2f;  ///< metres across
    float grow = 0;     ///< metres a second the size changes by
    float age = 0, life = 1;
    float gravity = 0;      ///< metres a second squared, downwards
    float drag = 0;         ///< share of the speed lost in a second
    bool additive = false;  ///< adds light (sparks) instead of covering (dust)
};

/// How a burst of particles starts: `count` of them around a point, flung
/// with `velocity` plus up to `spread` metres a second in any direction.
struct Burst {
    int count = 10;
    Vec3 velocity;
    float spread = 1;
    float up = 0;         ///< extra upward speed, up to this much
    Color color, color2;  ///< each particle picks a colour between these
    float size = 0.2f, grow = 0;
    float life = 1;
    float gravity = 0, drag = 0;
    bool additive = false;
};

/// A fixed pool of particles: bursts take free places (the oldest give way
/// when it is full), `update` moves and ages them. Nothing is allocated
/// after construction.
class ParticlePool {
public:
    explicit ParticlePool(std::size_t capacity = 256);
    void emit(const Burst& b, Vec3 at);
    void update(float dt);
    void clear() { live_.clear(); }
    const std::vector<Particle>& live() const { return live_; }
    std::size_t capacity() const { return capacity_; }

private:
    float random();  // 0..1
    std::vector<Particle> live_;
    std::size_t capacity_;
    std::uint32_t seed_ = 0x9e3779b9u;
};

}  // namespace bl
