/*
 * Runs a bounded set of short-lived particles. emit() fills live_ from a burst with random
 * variation, and update() moves and ages the particles, then drops those past their life. The
 * random sequence starts from a fixed seed and moves on with each draw, so equal calls on new
 * pools give equal effects.
 */
#include "platform/render/particles.h"

#include <algorithm>

namespace bl {

// At least one place, so that emit() has a particle to replace when the pool is full.
ParticlePool::ParticlePool(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {
    live_.reserve(capacity_);
}

float ParticlePool::random() {
    seed_ = seed_ * 1664525u + 1013904223u;
    // Drops the weaker low bits; the 24 left fit a float exactly, so the result stays below 1.
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticlePool::emit(const Burst& b, Vec3 at) {
    for (int i = 0; i < b.count; ++i) {
        Particle p;
        // A direction within the unit ball, by rejection (a few tries at most).
        Vec3 d;
        for (int k = 0; k < 8; ++k) {
            d = {random() * 2 - 1, random() * 2 - 1, random() * 2 - 1};
            if (dot(d, d) <= 1) break;
        }
        p.position = at;
        p.velocity = b.velocity + d * b.spread + Vec3{0, random() * b.up, 0};
        const float t = random();
        p.color = {b.color.r + (b.color2.r - b.color.r) * t, b.color.g + (b.color2.g - b.color.g) * t,
                   b.color.b + (b.color2.b - b.color.b) * t, b.color.a + (b.color2.a - b.color.a) * t};
        p.size = b.size * (0.7f + 0.6f * random());
        p.grow = b.grow;
        p.life = b.life * (0.6f + 0.8f * random());
        p.gravity = b.gravity;
        p.drag = b.drag;
        p.additive = b.additive;
        if (live_.size() < capacity_) {
            live_.push_back(p);
        } else {
            // Full: the particle nearest its end gives way.
            auto oldest = std::max_element(
                live_.begin(), live_.end(),
                [](const Particle& a, const Particle& c) { return a.age / a.life < c.age / c.life; });
            *oldest = p;
        }
    }
}

void ParticlePool::update(float dt) {
    if (dt <= 0) return;
    for (Particle& p : live_) {
        p.age += dt;
        // The factor stops at 0: drag 4 with dt 0.5 would otherwise give -1 and reverse the
        // flight.
        p.velocity = p.velocity * std::max(0.0f, 1 - p.drag * dt) + Vec3{0, -p.gravity * dt, 0};
        p.position += p.velocity * dt;
        p.size = std::max(0.01f, p.size + p.grow * dt);
    }
    live_.erase(std::remove_if(live_.begin(), live_.end(), [](const Particle& p) { return p.age >= p.life; }),
                live_.end());
}

}  // namespace bl
