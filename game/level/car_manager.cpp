/*
 * Turns the car's trigger and collision contacts into the outcome of a level attempt. A checkpoint
 * moves the respawn pose, the finish ends the run, and a dead zone or hurdle leads either to a
 * delayed free respawn or to a failed level. failedonce and failedagain hold that progress: both
 * false at first, only failedonce true during the two-second wait, both true once the car is back.
 * The free respawn and the paid revive share put_back, and each must release the car from its
 * kinematic state afterwards.
 */
#include "game/level/car_manager.h"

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
}  // namespace

// The first car to wake keeps the slot; later ones do not replace it.
void CarManager::Awake() {
    if (Instance.empty()) Instance.set(this);
}

void CarManager::Start() {
    // Until a checkpoint is passed, the respawn pose is where the car started.
    pos = transform().position();
    rot = transform().rotation();
    success = false;
    failedonce = false;
    failedagain = false;
}

// A null target leaves the camera with nothing to follow.
void CarManager::set_main_camera_target(bl::Transform* t) {
    if (bl::SceneObject* cam = engine().find("Camera"))
        if (auto* follow = cam->get_component<bl::SmoothFollow>()) follow->target = t;
}

void CarManager::attempt_ended(const std::string& cause) {
    if (LevelNotices* n = notices(engine())) n->AttemptEnded(cause);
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
    // Testing success keeps a second touch of the finish from advancing the progression again.
    if (other.compare_tag("Finish") && !success) {
        set_main_camera_target(nullptr);
        // Started on the finish object, not on the car: Cleared deactivates the car after 0.5 s,
        // which would end a sequence of the car's own.
        if (auto* fin = other.get_component<Finisherscript>()) fin->start_routine(fin->show());
        GameManager* gm = GameManager::Instance.get();
        if (gm) gm->showsuccessScreen();
        start_routine(Cleared());
        // A course from a file unlocks nothing, nor does a replay watched.
        if (!gm || (!gm->courseFromFile && !gm->replayWatch))
            game::advance_level_progression(engine().prefs());
        // From now on dead zones and hurdles are ignored.
        success = true;
    }
    if (other.compare_tag("CheckPoint")) {
        // Deactivated so it counts only once. The respawn pose is the checkpoint's own, not the
        // car's pose as it passed.
        other.set_active(false);
        pos = other.transform().position();
        rot = other.transform().rotation();
        if (!success)
            if (LevelNotices* n = notices(engine())) n->CheckpointPassed();
    }
    if (other.compare_tag("Dead") && !success) {
        if (!failedonce && !failedagain) {
            attempt_ended(cause_of(other));
            first_failure();
        } else if (failedonce && failedagain) {
            set_main_camera_target(nullptr);
            show(controls(), false);
            if (GameManager* gm = GameManager::Instance.get()) gm->LevelFailed();
            attempt_ended(cause_of(other));
        }
    }
}

void CarManager::OnCollisionEnter(bl::SceneObject& other) {
    if (success || !other.compare_tag("Hurdle")) return;
    if (!failedonce && !failedagain) {
        attempt_ended(LevelNotices::kCrashed);
        first_failure();
    } else if (failedonce && failedagain) {
        // The camera keeps following: an obstacle leaves the car in view.
        if (GameManager* gm = GameManager::Instance.get()) gm->LevelFailed();
        attempt_ended(LevelNotices::kCrashed);
    }
}

bl::Routine CarManager::Cleared() {
    co_await bl::wait_seconds(0.5f);
    gameObject().set_active(false);
}

// Clears the old speed so the car does not carry its fall into the respawn. It leaves the car
// kinematic, so the caller has to switch that off or the car will not answer to forces.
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
        .op("Revived", &CarManager::Revived);
}
