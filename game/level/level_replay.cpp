/*
 * Records a run step by step and, if the replay desk hands over a fitting replay, drives the car
 * from it. Start settles the course and unrolls that replay into one entry per physics step.
 * before_step sets or records the input of the coming step and after_step keeps the pose it led
 * to, so poses_[0] is the start and poses_[n] the pose after step n. finished and end_run cut
 * inputs and poses to one length and write the files; the ghost follows in keep_ghost, after the
 * car has run out.
 */
#include "game/level/level_replay.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/level/game_manager.h"
#include "game/level/replay_desk.h"
#include "game/state/pref_keys.h"
#include "game/state/records.h"
#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/io/content_hash.h"
#include "platform/prefs/pref_store.h"
#include "platform/vehicle/vehicle_controller.h"

namespace keys = game::keys;
using game::Replay;
using game::ReplayItem;

namespace {

/// The control scheme the two steering switches make: the tilt wins over the
/// wheel, as the vehicle's steering choice has it.
int scheme_now() {
    if (bl::VehicleController::accelerometer_steering) return 1;
    if (bl::VehicleController::wheel_steering) return 2;
    return 0;
}

/// A device's reading as the steering takes it: what is not a number steers
/// as 0 does, so it is kept as 0.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

game::StepInput input_of(const bl::DrivingInput& in) {
    game::StepInput s;
    s.accelerate = in.accelerate;
    s.brake = in.brake;
    s.left = in.left;
    s.right = in.right;
    s.tilt = finite_or_zero(in.tilt);
    s.wheel = finite_or_zero(in.wheel);
    s.stick = finite_or_zero(in.stick);
    return s;
}

/// After the finish the car runs on for half a second before it is hidden;
/// the ghost does the same.
constexpr std::size_t kGhostRunOut = 30;

// Compares the bits so that a NaN equals itself; with == a NaN torque would be recorded as a
// change at every step.
bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// An index outside the list gives the static string, so the returned reference stays valid after
// the call.
const std::string& layout_at(const std::vector<std::string>& layouts, int index) {
    static const std::string kNone;
    if (index < 0 || static_cast<std::size_t>(index) >= layouts.size()) return kNone;
    return layouts[static_cast<std::size_t>(index)];
}

int clamped_level(int v) { return std::clamp(v, 0, game::kReplayLevelsPerMode - 1); }

}  // namespace

void LevelReplay::Start() {
    gm_ = gameObject().get_component<GameManager>();
    world_ = engine().service<bl::PhysicsWorld>();
    bl::PrefStore& prefs = engine().prefs();
    // The level the controller activated (it has settled the mode keys already).
    if (!courseHash.empty()) {
        course_.kind = game::ReplayCourse::Kind::File;
        course_.content = courseHash;
        layout_ = courseLayout;
    } else if (prefs.get_int(keys::GTMODE) == 1 || prefs.get_int(keys::MRMODE) != 1) {
        // GT is also the fallback when neither mode key is 1, and the level is then 0 whatever
        // number is stored.
        course_.kind = game::ReplayCourse::Kind::GT;
        course_.level =
            prefs.get_int(keys::GTMODE) == 1 ? clamped_level(prefs.get_int(keys::CurrentGTLevel)) : 0;
        layout_ = layout_at(GTLayouts, course_.level);
    } else {
        course_.kind = game::ReplayCourse::Kind::MR;
        course_.level = clamped_level(prefs.get_int(keys::CurrentMRLevel));
        layout_ = layout_at(MRLayouts, course_.level);
    }
    if (auto* desk = engine().service<game::ReplayDesk>()) {
        record_file_ = desk->take_record();
        if (std::optional<Replay> r = desk->take_drive()) {
            if (!(r->course == course_)) {
                engine().log().write("The replay is of " + r->course.describe() +
                                     ", not of this level: the car drives as usual");
            } else if (r->layout != layout_) {
                engine().log().write("The replay was driven on another version of " + r->course.describe() +
                                     ": the car drives as usual");
            } else {
                Tape t;
                int controls = r->controls;
                float torque = r->torque;
                std::int64_t at = 0;
                // The timeline keeps a count with one input for a stretch of equal steps; here it
                // is spread out so that apply_drive can index it by step. Steps 3, Controls 2,
                // Steps 2 gives five entries, the first three with the starting scheme and the
                // last two with scheme 2.
                for (const ReplayItem& it : r->timeline) {
                    switch (it.kind) {
                        case ReplayItem::Kind::Steps:
                            for (std::int64_t k = 0; k < it.count; ++k) {
                                t.inputs.push_back(it.input);
                                t.controls.push_back(controls);
                                t.torques.push_back(torque);
                            }
                            at += it.count;
                            break;
                        case ReplayItem::Kind::Controls: controls = it.controls; break;
                        case ReplayItem::Kind::Torque: torque = it.torque; break;
                        // Kept as the number of steps driven before it: a revive that follows
                        // three steps is stored as 3 and is due when steps_run_ is 3.
                        case ReplayItem::Kind::Revive: t.revives.push_back(at); break;
                        case ReplayItem::Kind::Reset: t.resets.push_back(at); break;
                    }
                }
                // Moved only now, because the loop above still reads r's timeline.
                t.replay = std::move(*r);
                tape_ = std::move(t);
                // A revive before the clock: the run began by applying one.
                if (!tape_->revives.empty() && tape_->revives.front() == 0) {
                    prefs.set_int(keys::yescalled, 1);
                    next_revive_ = 1;
                }
            }
        }
    }
    // A minute of driving recorded without growing on a frame.
    poses_.reserve(60 * game::records::kStepsPerSecond + 1);
    replay_.timeline.reserve(256);
    if (world_) world_->add_step_listener(*this);
    // The hook captures this, so OnDisable has to remove it before the object goes.
    hook_ = engine().add_hooks({[this] { frame_start(); }, {}});
}

// Detaches from the world and the frame hook first, then closes a run that was broken off. end_run
// has to come before keep_ghost, since it is what creates the ghost that keep_ghost writes.
void LevelReplay::OnDisable() {
    if (world_) world_->remove_step_listener(*this);
    world_ = nullptr;
    if (hook_) engine().remove_hooks(hook_);
    hook_ = 0;
    end_run();
    keep_ghost();
}

// Starttime can be set before the next physics step has made the run started_, and started_ keeps
// the answer true afterwards. GhostCar waits on this too.
bool LevelReplay::clock_started() const { return started_ || (gm_ && gm_->Starttime); }

bl::SceneObject* LevelReplay::car() const {
    return gm_ && gm_->PlayerCar ? &gm_->PlayerCar->gameObject() : nullptr;
}

// Steps count from 1, so step 1 reads entry 0. The input is cleared before the range check, so the
// player's own keys do not mix with the tape and past its end the car gets no input.
void LevelReplay::apply_drive(std::int64_t s) {
    auto* in = engine().service<bl::DrivingInput>();
    if (!in || !tape_) return;
    in->clear();
    if (s < 1 || s > static_cast<std::int64_t>(tape_->inputs.size())) return;  // the tape is over: hands off
    const auto k = static_cast<std::size_t>(s - 1);
    const game::StepInput& x = tape_->inputs[k];
    in->accelerate = x.accelerate;
    in->brake = x.brake;
    in->left = x.left;
    in->right = x.right;
    in->tilt = x.tilt;
    in->wheel = x.wheel;
    in->stick = x.stick;
    // The steering flags and the torque are put back for each taped step too. before_step reads
    // them afterwards, so a run driven from a tape records the tape's values.
    bl::VehicleController::accelerometer_steering = tape_->controls[k] == 1;
    bl::VehicleController::wheel_steering = tape_->controls[k] == 2;
    if (bl::SceneObject* c = car())
        if (auto* vc = c->get_component<bl::VehicleController>()) vc->maxMotorTorque = tape_->torques[k];
}

void LevelReplay::before_step(std::int64_t step) {
    if (!started_) {
        if (!gm_ || !gm_->Starttime) {
            // The countdown holds the car: keys held before the start do not
            // move it, so every run leaves the line from the same spot.
            if (auto* in = engine().service<bl::DrivingInput>()) in->clear();
            return;
        }
        started_ = true;
        // Makes this step number 1: if the clock is first seen running at world step 181,
        // start_step_ is 180 and s below is 1.
        start_step_ = step - 1;
        const auto* desk = engine().service<game::ReplayDesk>();
        replay_.game = desk ? desk->game_version : std::string(BRISKLANE_VERSION);
        replay_.course = course_;
        replay_.car = std::clamp(engine().prefs().get_int(keys::CarID), 0, game::kReplayCars - 1);
        replay_.layout = layout_;
        replay_.frame = engine().clock().real_dt > 0 ? engine().clock().real_dt : 1.0 / 60;
        // Applied before the scheme and the torque are read, so that the new recording opens with
        // the tape's values and not with the player's settings.
        if (tape_) apply_drive(1);
        replay_.controls = scheme_now();
        scheme_ = replay_.controls;
        bl::SceneObject* c = car();
        auto* vc = c ? c->get_component<bl::VehicleController>() : nullptr;
        replay_.torque = vc ? vc->maxMotorTorque : 0.0f;
        torque_ = replay_.torque;
        // Goes in ahead of the first step, so a replay of this run finds the revive at 0, the
        // place Start looks for it.
        if (early_revive_) replay_.timeline.push_back(ReplayItem::of(ReplayItem::Kind::Revive));
        if (c && world_) {
            // The step has not been simulated yet, so this is the pose on the line, index 0.
            const bl::Pose p = world_->simulated_pose(*c);
            poses_.push_back({p.position, p.rotation});
        }
    }
    const std::int64_t s = step - start_step_;
    // Driven from a replay, the car has the replay's controls, and none once
    // the replay is over (also after the finish).
    if (tape_) apply_drive(s);
    if (ended_) return;
    if (s > game::kMaxReplaySteps) {
        ended_ = true;  // a run this long is kept as far as it went
        return;
    }
    bl::SceneObject* c = car();
    auto* vc = c ? c->get_component<bl::VehicleController>() : nullptr;
    // Only changes are written, and ahead of the step they first apply to. Start unrolls the
    // timeline in that order, so moving this below add_step would shift a change by one step.
    const int scheme = scheme_now();
    if (scheme != scheme_) {
        ReplayItem it = ReplayItem::of(ReplayItem::Kind::Controls);
        it.controls = scheme;
        replay_.timeline.push_back(it);
        scheme_ = scheme;
    }
    if (vc && !same_bits(vc->maxMotorTorque, torque_)) {
        ReplayItem it = ReplayItem::of(ReplayItem::Kind::Torque);
        it.torque = vc->maxMotorTorque;
        replay_.timeline.push_back(it);
        torque_ = vc->maxMotorTorque;
    }
    auto* in = engine().service<bl::DrivingInput>();
    // A step is added even without an input service, so the recorded steps keep pace with the
    // physics steps.
    replay_.add_step(in ? input_of(*in) : game::StepInput{});
}

void LevelReplay::after_step(std::int64_t step) {
    if (!started_) return;
    // Counted before the ended_ check, so it runs on past the finish and the ghost car can drive
    // out its track.
    steps_run_ = step - start_step_;
    if (ghost_) {
        if (bl::SceneObject* c = car(); c && world_ && c->active_in_hierarchy()) {
            const bl::Pose p = world_->simulated_pose(*c);
            ghost_->poses.push_back({p.position, p.rotation});
        }
        // A finish at step 600 asks for 631 poses: the start, 600 steps and 30 of run-out. A car
        // that is hidden or gone sooner closes the ghost at once with what it has.
        if (ghost_->poses.size() >= static_cast<std::size_t>(finish_step_) + 1 + kGhostRunOut ||
            !(car() && car()->active_in_hierarchy()))
            keep_ghost();
    }
    if (ended_) return;
    if (bl::SceneObject* c = car(); c && world_) {
        const bl::Pose p = world_->simulated_pose(*c);
        poses_.push_back({p.position, p.rotation});
    } else {
        // Repeats the last pose when there is no car to read, so that the index still equals the
        // step.
        poses_.push_back(poses_.empty() ? game::GhostTrack::Pose{} : poses_.back());
    }
    if (tape_) {
        // A revive applied in this frame: the controller's poll applies it before the next step.
        while (next_revive_ < tape_->revives.size() && tape_->revives[next_revive_] <= steps_run_) {
            // An entry is acted on only when the count stands exactly at its step; one already
            // behind is passed over and not applied late.
            if (tape_->revives[next_revive_] == steps_run_) engine().prefs().set_int(keys::yescalled, 1);
            ++next_revive_;
        }
    }
}

// Resets are played here and not in after_step, because the player's own come between frames. The
// cursor moves on in the same way as the one for revives.
void LevelReplay::frame_start() {
    if (!tape_ || !started_ || !gm_) return;
    // A reset pressed between two frames lifts the car before the next step.
    while (next_reset_ < tape_->resets.size() && tape_->resets[next_reset_] <= steps_run_) {
        if (tape_->resets[next_reset_] == steps_run_) gm_->Carreset();
        ++next_reset_;
    }
}

// Before the clock starts there is no timeline to place the revive in, so a flag holds it until
// before_step opens the recording.
void LevelReplay::revived() {
    if (!started_) {
        early_revive_ = true;
        return;
    }
    if (ended_) return;
    replay_.timeline.push_back(ReplayItem::of(ReplayItem::Kind::Revive));
}

void LevelReplay::reset() {
    if (!started_ || ended_) return;
    replay_.timeline.push_back(ReplayItem::of(ReplayItem::Kind::Reset));
}

void LevelReplay::left() { end_run(); }

std::string LevelReplay::record_key() const {
    if (course_.kind == game::ReplayCourse::Kind::File) return keys::best_course_time(course_.content);
    return keys::best_time(course_.kind == game::ReplayCourse::Kind::GT, course_.level);
}

// A run driven from a tape sets no record and leaves the stored last and best replays alone.
bool LevelReplay::keeps_records() const {
    auto* desk = engine().service<game::ReplayDesk>();
    return !tape_ && !(desk && desk->keep_nothing);
}

void LevelReplay::finished() {
    // A second crossing changes nothing. A run that was never started or has already ended only
    // looks up the best time.
    if (crossed_) return;
    crossed_ = true;
    if (!started_ || ended_) {
        best_ms_ = game::records::best(engine().prefs(), record_key());
        return;
    }
    // The step in which the car entered the finish; the frame may have run more.
    std::int64_t n = world_ ? world_->contact_step() - start_step_ : steps_run_;
    n = std::clamp<std::int64_t>(n, 1, static_cast<std::int64_t>(poses_.size()) - 1);
    replay_.truncate(n);
    poses_.resize(static_cast<std::size_t>(n) + 1);
    finish_step_ = n;
    replay_.result.finished = true;
    ended_ = true;
    run_ms_ = game::records::steps_to_ms(n);
    // The offer comes before the best time is read, so that a new record can show in it, and
    // before end_run, which stores the best replay only if new_record_ is set.
    if (keeps_records()) new_record_ = game::records::offer(engine().prefs(), record_key(), run_ms_);
    best_ms_ = game::records::best(engine().prefs(), record_key());
    end_run();
}

// Reached from finished, left and OnDisable, whichever comes first.
void LevelReplay::end_run() {
    if (record_file_ && !started_) {
        engine().log().write("No replay for " + record_file_->string() + ": the level clock never started");
        record_file_.reset();
    }
    // A result step above 0 marks a run already closed, so its files are written once. With fewer
    // than two poses no step was completed and there is nothing to keep.
    if (!started_ || replay_.result.step > 0 || poses_.size() < 2) return;
    ended_ = true;
    // A run can be left between before_step and after_step, with an input that has no pose yet. 50
    // inputs and 50 poses, the start among them, give 49 whole steps.
    const std::int64_t n =
        std::min<std::int64_t>(replay_.steps(), static_cast<std::int64_t>(poses_.size()) - 1);
    replay_.truncate(n);
    poses_.resize(static_cast<std::size_t>(n) + 1);
    replay_.result.step = n;
    replay_.result.position = poses_.back().position;
    replay_.result.rotation = poses_.back().rotation;
    if (n < 1) return;

    auto* desk = engine().service<game::ReplayDesk>();
    bl::FileShelf* shelf = desk ? desk->shelf() : nullptr;
    const std::string text = game::format_replay(replay_);
    // Written ahead of the keeps_records check, so a record file that was asked for also comes
    // from a run driven by a tape.
    if (record_file_ && shelf) shelf->write_to(*record_file_, text);
    if (!shelf || !keeps_records()) return;
    const std::string stem = course_.file_stem();
    // Replaced by each kept run, finished or not; the best files below need a finish and a new
    // record.
    shelf->put(stem + ".last.replay", text);
    if (replay_.result.finished && new_record_) {
        shelf->put(stem + ".best.replay", text);
        // The ghost follows the car on past the line until it was hidden.
        ghost_.emplace();
        // Hashes the same text that was just stored as the best replay. GhostCar::load compares
        // the two, so a change to the text between these lines would make it refuse the ghost.
        ghost_->replay_hash = bl::ContentHash().bytes(text).value();
        ghost_->course = course_.statement();
        ghost_->layout = layout_;
        ghost_->car = replay_.car;
        // A copy up to the finish, so index 0 is the start here as well; after_step adds the
        // run-out to it.
        ghost_->poses = poses_;
    }
    // A course from a file is kept beside its replays, so that they can be watched later.
    if (course_.kind == game::ReplayCourse::Kind::File && !courseText.empty() &&
        !shelf->get(stem + ".course"))
        shelf->put(stem + ".course", courseText);
}

void LevelReplay::keep_ghost() {
    if (!ghost_) return;
    auto* desk = engine().service<game::ReplayDesk>();
    if (bl::FileShelf* shelf = desk ? desk->shelf() : nullptr)
        shelf->put(course_.file_stem() + ".best.ghost", game::format_ghost(*ghost_));
    // Cleared once written, so the later call from OnDisable does nothing unless the ghost was
    // still growing.
    ghost_.reset();
}

// Start reads the layouts, courseHash and courseLayout once, so a later change to them does not
// reach the run. courseText is first looked at in end_run.
void LevelReplay::describe(bl::ClassBuilder<LevelReplay>& c) {
    c.field("GTLayouts", &LevelReplay::GTLayouts)
        .field("MRLayouts", &LevelReplay::MRLayouts)
        .field("courseHash", &LevelReplay::courseHash)
        .field("courseLayout", &LevelReplay::courseLayout)
        .field("courseText", &LevelReplay::courseText)
        .property("stepsRun", &LevelReplay::stepsRun)
        .property("finishStep", &LevelReplay::finishStep)
        .property("runMs", &LevelReplay::runMs)
        .property("newRecord", &LevelReplay::newRecord)
        .property("drivenByReplay", &LevelReplay::drivenByReplay);
}
