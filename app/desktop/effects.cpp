/*
 * Compares the player's car with what was saved on the previous call and turns the differences
 * into bursts in one particle pool. `update` runs after the renderer has drawn, because it reads
 * the zones from that picture's list. Speed and position give sparks and dust; entering a zone
 * gives a splash, a gate burst or confetti. The saved state is written last, after every
 * comparison.
 */
#include "app/desktop/effects.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

namespace {
using Zone = bl::RenderList::Zone;

// A single speck, since `update` calls this once per wheel and sets the rate itself.
bl::Burst dust() {
    bl::Burst b;
    b.count = 1;
    b.spread = 0.5f;
    b.up = 0.6f;
    b.color = {0.62f, 0.58f, 0.52f, 0.42f};
    b.color2 = {0.5f, 0.47f, 0.42f, 0.32f};
    b.size = 0.45f;
    b.grow = 1.6f;
    b.life = 0.7f;
    b.drag = 2.5f;
    return b;
}
bl::Burst splash() {
    bl::Burst b;
    b.count = 40;
    b.spread = 2.8f;
    b.up = 5.5f;
    b.color = {0.75f, 0.88f, 1.0f, 0.85f};
    b.color2 = {0.55f, 0.72f, 0.95f, 0.7f};
    b.size = 0.28f;
    b.life = 1.0f;
    b.gravity = 9.8f;
    return b;
}
bl::Burst sparks() {
    bl::Burst b;
    b.count = 30;
    b.spread = 6;
    b.up = 2;
    b.color = {1.0f, 0.78f, 0.3f, 1};
    b.color2 = {1.0f, 0.45f, 0.1f, 1};
    b.size = 0.14f;
    b.life = 0.5f;
    b.gravity = 9.8f;
    b.drag = 0.5f;
    b.additive = true;
    return b;
}
bl::Burst gate_burst() {
    bl::Burst b;
    b.count = 36;
    b.spread = 5;
    b.up = 1;
    b.color = {0.3f, 0.95f, 1.0f, 1};
    b.color2 = {0.85f, 1.0f, 1.0f, 1};
    b.size = 0.3f;
    b.life = 0.9f;
    b.drag = 2.2f;
    b.additive = true;
    return b;
}
// Takes its two colours from the caller, which fires two pairs at once for 48 pieces in all.
bl::Burst confetti(bl::Color a, bl::Color c) {
    bl::Burst b;
    b.count = 24;
    b.spread = 4.5f;
    b.up = 7;
    b.color = a;
    b.color2 = c;
    b.size = 0.22f;
    b.life = 1.8f;
    b.gravity = 5;
    b.drag = 1.2f;
    return b;
}
}  // namespace

// With `inside_` emptied, a car already standing in a zone counts as entering it on the next
// update.
void Effects::clear() {
    pool_.clear();
    car_ = nullptr;
    has_last_ = false;
    inside_.clear();
}

void Effects::update(bl::Engine& engine, const bl::RenderList& seen, float dt) {
    bl::SceneObject* car = engine.find_with_tag("Player");
    const auto* vc = car ? car->get_component<bl::VehicleController>() : nullptr;
    // The stored pointer is only compared, not followed, so it may outlive its object.
    if (car != car_) {
        // Another car, or another scene: nothing carries over but the specks in the air.
        car_ = car;
        has_last_ = false;
        inside_.clear();
    }
    if (car && vc && dt > 0) {
        const bl::Vec3 p = car->transform().position();
        const bl::Quat r = car->transform().rotation();
        // The car's velocity from its forward speed, which the physics steps keep
        // (positions move in whole steps, several or none in a frame).
        const float speed = vc->speed();
        const bl::Vec3 v = r.rotate(bl::Vec3::forward()) * speed;
        // A jump of more than 4 units in one frame is a car being placed, not driven, and its
        // change of speed must not throw sparks.
        const bool teleported = has_last_ && (p - last_position_).length() > 4;
        // A hard knock: the speed fell more in one frame than brakes or a landing can.
        if (has_last_ && !teleported && std::fabs(last_speed_) > 6 && std::fabs(last_speed_ - speed) > 6)
            pool_.emit(sparks(), p + r.rotate({0, -0.2f, 2.0f * (last_speed_ > 0 ? 1.0f : -1.0f)}));
        if (std::fabs(vc->speed()) > 5 && vc->wheels_on_ground() >= 2) {
            // The fraction is carried between frames: at speed 10 the rate is 12 a second, so at
            // 60 frames a second a puff comes every fifth frame. The cap of 40 is reached at a
            // speed of about 33.
            dust_due_ += dt * std::min(40.0f, std::fabs(vc->speed()) * 1.2f);
            for (; dust_due_ >= 1; dust_due_ -= 1) {
                const auto& w = vc->wheel_poses();
                for (std::size_t i : {2u, 3u}) {
                    bl::Burst b = dust();
                    b.velocity = r.rotate({0, 0, -1.5f}) + bl::Vec3{0, 0.4f, 0};
                    pool_.emit(b, w[i].position - bl::Vec3{0, bl::VehicleController::kWheelRadius * 0.7f, 0});
                }
            }
        } else {
            // Drops the carried fraction, so each new stretch of dust starts its count from zero.
            dust_due_ = 0;
        }
        inside_now_.clear();
        for (const Zone& z : seen.zones()) {
            if (!z.holds(p, 0.5f)) continue;
            // Recorded before the test below, so a zone stays known while the car is in it and
            // fires again only after the car has left.
            inside_now_.push_back(z.object);
            if (std::find(inside_.begin(), inside_.end(), z.object) != inside_.end()) continue;
            if (z.kind == Zone::Kind::Water) {
                bl::Burst b = splash();
                b.velocity = v * 0.25f;
                // Starts at the water's top face under or over the car, however deep the car
                // already is.
                pool_.emit(b, {p.x, z.centre.y + z.half.y, p.z});
            } else if (z.kind == Zone::Kind::Gate) {
                bl::Burst b = gate_burst();
                b.velocity = v * 0.6f;
                pool_.emit(b, p + bl::Vec3{0, 1.2f, 0});
            } else {
                // The offset is turned with the zone, so confetti starts high in a leaning one
                // too: a half height of 5 puts it 3.5 from the centre.
                const bl::Vec3 top = z.centre + z.rotation.rotate({0, z.half.y * 0.7f, 0});
                pool_.emit(confetti({1, 0.2f, 0.2f, 1}, {1, 0.85f, 0.1f, 1}), top);
                pool_.emit(confetti({0.2f, 0.5f, 1, 1}, {0.3f, 1, 0.4f, 1}), top);
            }
        }
        // Swapping keeps both buffers' storage for reuse; the old list is cleared at the next
        // update.
        std::swap(inside_, inside_now_);
        last_speed_ = speed;
        last_position_ = p;
        has_last_ = true;
    }
    // Outside the block, so specks already in the air live on when there is no car.
    pool_.update(dt);
}

}  // namespace desktop
