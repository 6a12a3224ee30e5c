/*
 * Shows a stored best run as a car that is placed by pose and not simulated. Start finds the
 * LevelReplay beside the game manager and reads the switch, and Update calls load until the search
 * is settled. From then on the run's step count is the index into the track, so the ghost stays
 * level with the run without a clock of its own. Update blends the two newest poses, fades the car
 * near the player's and hides it when driving() says no.
 */
#include "game/level/ghost_car.h"

#include <algorithm>
#include <cmath>

#include "game/level/game_manager.h"
#include "game/level/level_replay.h"
#include "game/level/replay_desk.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/mesh_shape.h"
#include "platform/ui/ui.h"

namespace keys = game::keys;

namespace {

/// Metres between the ghost and the player's car: closer than the first it
/// barely shows, farther than the second it shows in full.
constexpr float kFadeFrom = 2.0f;
constexpr float kFadeTo = 6.0f;
/// The share of `alpha` left while the two overlap.
constexpr float kOverlapShare = 0.12f;

// Blends the components in a straight line and then normalizes, since a mix of two unit
// quaternions is shorter than one. A quaternion and its negative are the same rotation, so
// flipping b changes the path and not the end.
bl::Quat nlerp(bl::Quat a, bl::Quat b, float t) {
    // The shorter way round.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
    bl::Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return q.normalized();
}

}  // namespace

void GhostCar::Start() {
    // With no game manager run_ stays null; load then gives up at once and driving() stays false.
    if (GameManager* gm = GameManager::Instance.get()) run_ = gm->gameObject().get_component<LevelReplay>();
    on_ = engine().prefs().get_int(keys::Ghostonoff, keys::kGhostDefault) == 1;
    show_label();
    if (body) body->set_active(false);
}

void GhostCar::show_label() {
    if (Label) Label->text = on_ ? "GHOST ON" : "GHOST OFF";
}

void GhostCar::ToggleGhost() {
    // The car itself is shown or hidden by the next Update. The track is kept, so switching on in
    // mid-run picks the ghost up at the current step.
    on_ = !on_;
    engine().prefs().set_int(keys::Ghostonoff, on_ ? 1 : 0);
    show_label();
}

void GhostCar::load() {
    auto* desk = engine().service<game::ReplayDesk>();
    bl::FileShelf* shelf = desk ? desk->shelf() : nullptr;
    if (!shelf || !run_) {
        looked_ = true;
        return;
    }
    if (!shelf->ready()) {
        // The replays folder is still being read; once the clock runs, this run goes without.
        if (run_->clock_started()) looked_ = true;
        // Before the clock starts looked_ is still false, so the next Update asks again.
        return;
    }
    looked_ = true;
    const std::string stem = run_->course().file_stem();
    auto ghost = shelf->get(stem + ".best.ghost");
    auto best = shelf->get(stem + ".best.replay");
    if (!ghost || !best) return;  // no best run yet
    const std::string what = "The ghost of " + run_->course().describe();
    std::string error;
    std::optional<game::GhostTrack> t = game::parse_ghost(ghost->bytes, error);
    if (!t) {
        engine().log().write(what + " is not shown: " + error);
        return;
    }
    // The hash ties the poses to the exact bytes of the best replay. LevelReplay stores the replay
    // first and the ghost some steps later, so the two files can belong to different runs for a
    // while.
    if (t->replay_hash != best->hash) {
        engine().log().write(what + " is not shown: it is not the best replay's");
        return;
    }
    if (t->course != run_->course().statement() || t->layout != run_->layout()) {
        engine().log().write(what + " is not shown: it was driven on another version of the course");
        return;
    }
    // Taken over only after the checks have passed: an empty track_ is what keeps driving() false.
    // A car index outside paint still gives a ghost, in the colour its shape already has.
    track_ = std::move(t->poses);
    auto* shape = body ? body->get_component<bl::MeshShape>() : nullptr;
    if (shape && t->car >= 0 && static_cast<std::size_t>(t->car) < paint.size()) {
        // The best run's car, paler and see-through: a ghost, not a rival car.
        bl::Color c = paint[static_cast<std::size_t>(t->car)];
        // Moves each channel 45% of the way to white: 0.2 becomes 0.2 + 0.8 * 0.45 = 0.56, and 1
        // stays 1.
        c.r += (1 - c.r) * 0.45f;
        c.g += (1 - c.g) * 0.45f;
        c.b += (1 - c.b) * 0.45f;
        c.a = alpha;
        shape->color = c;
        shape->variant = t->car;
    }
}

float GhostCar::fade_near(const bl::Vec3& at) const {
    const GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->PlayerCar || !gm->PlayerCar->gameObject().active_in_hierarchy()) return 1;
    const float d = (gm->PlayerCar->position() - at).length();
    const float t = std::clamp((d - kFadeFrom) / (kFadeTo - kFadeFrom), 0.0f, 1.0f);
    return kOverlapShare + (1 - kOverlapShare) * t * t * (3 - 2 * t);
}

std::int64_t GhostCar::step() const { return run_ ? run_->steps_run() : 0; }

// Pose 0 is the start, so a track of 100 poses lasts through step 99 and the ghost is gone at step
// 100.
bool GhostCar::driving() const {
    if (!on_ || track_.empty() || !run_ || !run_->clock_started()) return false;
    // The track runs on past the finish until the car was hidden; so does the ghost.
    return step() <= static_cast<std::int64_t>(track_.size()) - 1;
}

std::optional<game::GhostTrack::Pose> GhostCar::pose() const {
    if (!driving()) return std::nullopt;
    const auto last = static_cast<std::int64_t>(track_.size()) - 1;
    return track_[static_cast<std::size_t>(std::min(step(), last))];
}

void GhostCar::Update() {
    if (!looked_) load();
    if (!body) return;
    if (!driving()) {
        if (body->active_self()) body->set_active(false);
        return;
    }
    // Drawn as the physics draws the cars: between the last two steps.
    const auto last = static_cast<std::int64_t>(track_.size()) - 1;
    const std::int64_t s = std::min(step(), last);
    const game::GhostTrack::Pose& now = track_[static_cast<std::size_t>(s)];
    // At step 0 there is no earlier pose, so both ends of the blend are pose 0.
    const game::GhostTrack::Pose& before = track_[static_cast<std::size_t>(std::max<std::int64_t>(s - 1, 0))];
    // Without a physics world the newest pose is drawn as it is.
    float t = 1;
    if (auto* world = engine().service<bl::PhysicsWorld>())
        t = std::clamp(world->interpolation(), 0.0f, 1.0f);
    const bl::Vec3 p = before.position + (now.position - before.position) * t;
    body->transform().set_pose(p, nlerp(before.rotation, now.rotation, t));
    shown_alpha_ = alpha * fade_near(p);
    if (auto* shape = body->get_component<bl::MeshShape>()) shape->color.a = shown_alpha_;
    // Switched on after the pose and the fade are set, so the car does not appear at an old place
    // first.
    if (!body->active_self()) body->set_active(true);
}

void GhostCar::describe(bl::ClassBuilder<GhostCar>& c) {
    c.field("body", &GhostCar::body)
        .field("paint", &GhostCar::paint)
        .field("alpha", &GhostCar::alpha)
        .field("Label", &GhostCar::Label)
        .property("shownAlpha", &GhostCar::shown_alpha)
        .op("ToggleGhost", &GhostCar::ToggleGhost);
}
