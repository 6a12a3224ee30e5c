#include "game/level/car_manager.h"

#include <algorithm>

#include "game/level/dead_zone.h"
#include "game/level/finisherscript.h"
#include "game/level/game_manager.h"
#include "game/level/level_notices.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "game/state/progression.h"
#include "platform/camera/smooth_follow.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/pref_store.h"

using bl::show;

bl::Slot<CarManager> CarManager::Instance;

namespace {
bl::SceneObject* controls() {
    GameManager* gm = GameManager::Instance.get();
    return gm ? gm->Controlls : nullptr;
}
void set_kinematic(bl::SceneObject& car, bool k) {
    if (auto* rb = car.get_component<bl::Rigidbody>()) rb->set_kinematic(k);
}
/// The level's notices, when the scene has them.
LevelNotices* notices(bl::Engine& e) {
    bl::SceneObject* o = e.find(LevelNotices::kObjectName);
    return o ? o->get_component<LevelNotices>() : nullptr;
}
/// What the player reads when a dead zone ends the attempt.
std::string cause_of(bl::SceneObject& dead) {
    auto* zone = dead.get_component<DeadZone>();
    return zone && !zone->cause.empty() ? zone->cause : "FELL OFF";
}
/// A car in water goes under at this pace (metres a second of game time), this far.
constexpr float kSinkSpeed = 0.7f;
constexpr float kSinkDepth = 1.1f;
}  // namespace

// The first car to wake keeps the slot; later ones do not replace it.
void CarManager::Awake() {
    if (Instance.empty()) Instance.set(this);
}

void CarManager::Start() {
    pos = transform().position();
    rot = transform().rotation();
    success = false;
    failedonce = false;
    failedagain = false;
    // The level on show is active by now: its gates, in scene order, are the
    // course's in the order they are driven.
    gates_ = engine().find_all_with_tag("CheckPoint");
    passed_ = 0;
    down_ = Down::no;
}

void CarManager::Update() {
    if (down_ != Down::sinking || sunk_ >= kSinkDepth) return;
    const float step = std::min(kSinkSpeed * engine().delta_time(), kSinkDepth - sunk_);
    sunk_ += step;
    transform().set_position(transform().position() - bl::Vec3{0, step, 0});
}

void CarManager::go_down(Down how) {
    if (down()) return;
    down_ = how;
    sunk_ = 0;
    auto* rb = gameObject().get_component<bl::Rigidbody>();
    if (!rb) return;
    if (how == Down::falling) {
        // Off the edge it drops where it left, without sliding on or spinning.
        rb->velocity = {0, rb->velocity.y, 0};
        rb->angularVelocity = {};
        return;
    }
    rb->velocity = {};
    rb->angularVelocity = {};
    rb->set_kinematic(true);
}

CarManager::Down CarManager::down_in(bl::SceneObject& dead) {
    if (dead.get_component<WorldFloor>()) return Down::falling;
    auto* zone = dead.get_component<DeadZone>();
    return zone && zone->water ? Down::sinking : Down::stopped;
}

void CarManager::HoldStill() { go_down(Down::stopped); }

// A null target leaves the camera with nothing to follow.
void CarManager::set_main_camera_target(bl::Transform* t) {
    if (bl::SceneObject* cam = engine().find("Camera"))
        if (auto* follow = cam->get_component<bl::SmoothFollow>()) follow->target = t;
}

void CarManager::attempt_ended(const std::string& cause) {
    if (LevelNotices* n = notices(engine())) n->AttemptEnded(cause);
}

void CarManager::checkpoint(bl::SceneObject& gate) {
    const auto at = std::find(gates_.begin(), gates_.end(), &gate);
    if (at != gates_.end()) {
        const auto index = static_cast<std::size_t>(at - gates_.begin());
        if (index < passed_) return;  // passed already (deactivated, so it hardly comes again)
        if (index > passed_) {
            // Cut past the one before it: it waits its turn and the respawn point stays.
            if (!success) missed_checkpoint();
            return;
        }
        ++passed_;
    }
    gate.set_active(false);
    pos = gate.transform().position();
    rot = gate.transform().rotation();
    if (!success)
        if (LevelNotices* n = notices(engine())) n->CheckpointPassed();
}

void CarManager::missed_checkpoint() {
    engine().log().write(game::log_lines::MissedCheckpoint);
    if (LevelNotices* n = notices(engine())) n->CheckpointMissed();
}

// From here until the respawn failedonce is true and failedagain false. Both contact handlers
// ignore that pair, so a car tumbling into a second hazard does not fail the level during the
// wait.
void CarManager::first_failure() {
    set_main_camera_target(nullptr);
    show(controls(), false);
    start_routine(onetimefailed());
    failedonce = true;
    engine().log().write(game::log_lines::FirstFailed);
}

void CarManager::OnTriggerEnter(bl::SceneObject& other) {
    // Between a failure and the put-back the car takes nothing.
    if (down()) return;
    if (other.compare_tag("Finish") && !success) {
        if (passed_ < gates_.size()) {
            missed_checkpoint();  // the clock runs on, and so may the car
        } else {
            set_main_camera_target(nullptr);
            if (auto* fin = other.get_component<Finisherscript>()) fin->start_routine(fin->show());
            GameManager* gm = GameManager::Instance.get();
            if (gm) gm->showsuccessScreen();
            start_routine(Cleared());
            // A course from a file unlocks nothing, nor does a replay watched.
            if (!gm || (!gm->courseFromFile && !gm->replayWatch))
                game::advance_level_progression(engine().prefs());
            success = true;
        }
    }
    if (other.compare_tag("CheckPoint")) checkpoint(other);
    if (other.compare_tag("Dead") && !success) {
        const Down how = down_in(other);
        if (!failedonce && !failedagain) {
            attempt_ended(cause_of(other));
            first_failure();
            go_down(how);
        } else if (failedonce && failedagain) {
            set_main_camera_target(nullptr);
            show(controls(), false);
            go_down(how);
            if (GameManager* gm = GameManager::Instance.get()) gm->LevelFailed();
            attempt_ended(cause_of(other));
        }
    }
}

void CarManager::OnCollisionEnter(bl::SceneObject& other) {
    if (success || down() || !other.compare_tag("Hurdle")) return;
    if (!failedonce && !failedagain) {
        attempt_ended(LevelNotices::kCrashed);
        first_failure();
        go_down(Down::stopped);
    } else if (failedonce && failedagain) {
        // The camera keeps following: an obstacle leaves the car in view.
        go_down(Down::stopped);
        if (GameManager* gm = GameManager::Instance.get()) gm->LevelFailed();
        attempt_ended(LevelNotices::kCrashed);
    }
}

bl::Routine CarManager::Cleared() {
    co_await bl::wait_seconds(0.5f);
    gameObject().set_active(false);
}

void CarManager::put_back() {
    bl::SceneObject& car = gameObject();
    set_kinematic(car, true);
    if (auto* rb = car.get_component<bl::Rigidbody>()) {
        rb->velocity = {};
        rb->angularVelocity = {};
    }
    car.set_active(false);
    transform().set_pose(pos, rot);
    car.set_active(true);
    down_ = Down::no;
}

bl::Routine CarManager::onetimefailed() {
    // The player sees the failure for two seconds before the car returns.
    co_await bl::wait_seconds(2.0f);
    if (GameManager* gm = GameManager::Instance.get()) gm->OneMoreChance();
    // Deactivating the car ends this sequence at its next wait; there is none
    // after this point, so the steps below still run.
    put_back();
    show(controls(), true);
    bl::SceneObject* player = engine().find_with_tag("Player");
    set_main_camera_target(player ? &player->transform() : nullptr);
    set_kinematic(gameObject(), false);
    // Set last, once the car can be driven again: the next failure fails the level.
    failedagain = true;
}

// Unlike the free respawn this has no wait and aims Cam at the level controller's PlayerCar. With
// failedonce already true, the next failure fails the level again.
void CarManager::Revived() {
    engine().log().write(game::log_lines::TheyCalledIt);
    put_back();
    GameManager* gm = GameManager::Instance.get();
    if (Cam)
        if (auto* follow = Cam->get_component<bl::SmoothFollow>())
            follow->target = gm ? gm->PlayerCar : nullptr;
    set_kinematic(gameObject(), false);
    show(controls(), true);
    engine().log().write(game::log_lines::Played);
    failedagain = true;
    // Uses up the revive that GiveReward marked as earned.
    engine().prefs().set_int(game::keys::yescalled, 0);
}

void CarManager::describe(bl::ClassBuilder<CarManager>& c) {
    c.slot(&CarManager::Instance)
        .on_reset([] { CarManager::Instance.clear(); })
        .field("success", &CarManager::success)
        .field("failedonce", &CarManager::failedonce)
        .field("failedagain", &CarManager::failedagain)
        .field("pos", &CarManager::pos)
        .field("rot", &CarManager::rot)
        .field("Cam", &CarManager::Cam)
        .property("checkpointsPassed", &CarManager::checkpointsPassed)
        .property("down", &CarManager::isDown)
        .op("Revived", &CarManager::Revived);
}
