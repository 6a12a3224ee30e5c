#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/level/replay.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/physics/physics_world.h"

class GameManager;

/// The record of a level run, on the level controller's object: from the
/// moment the level clock starts it notes the player car's controls at every
/// physics step (and the revives and resets between them) and where each step
/// left the car. At the finish it keeps the best time, and at the end of the
/// run it hands the replay to the replays folder: the last run's always, the
/// best run's with its ghost when it beat the record. Given a replay to drive
/// from, it feeds the car that replay's controls instead of the player's.
class LevelReplay final : public bl::Component, private bl::StepListener {
public:
    // Scene-editor fields.
    std::vector<std::string> GTLayouts;  ///< hash of each GT level's laid-out course, by level index
    std::vector<std::string> MRLayouts;  ///< the same for MR
    std::string courseHash;              ///< content hash of a course from a file ("" for a shipped level)
    std::string courseLayout;            ///< its laid-out course's hash
    std::string courseText;              ///< its text, kept beside its replays

    void Start() override;
    void OnDisable() override;

    // --- Told by the level controller --------------------------------------
    /// The finish was crossed (during the contact's dispatch).
    void finished();
    /// A revive is being applied.
    void revived();
    /// The car is being lifted by the reset button.
    void reset();
    /// The player left the run for another scene (retry, garage, next level):
    /// it ends here, before the car is held still under the loading screen.
    void left();

    // --- Read by the ghost, the success screen and the console -------------
    const game::ReplayCourse& course() const { return course_; }
    const std::string& layout() const { return layout_; }
    /// The level clock has started: steps are being counted (none yet in
    /// the frame that started it).
    bool clock_started() const;
    /// Physics steps since the level clock started.
    std::int64_t steps_run() const { return steps_run_; }
    /// The run is driven from a replay.
    bool driven_by_replay() const { return tape_.has_value(); }
    /// The finish was crossed after `run_ms()` of game time, in step `finish_step()`.
    bool crossed() const { return crossed_; }
    std::int64_t finish_step() const { return finish_step_; }
    int run_ms() const { return run_ms_; }
    /// The best time of the level after this run, if any.
    std::optional<int> best_ms() const { return best_ms_; }
    bool new_record() const { return new_record_; }
    /// The replay as recorded so far (complete once the run has ended).
    const game::Replay& recording() const { return replay_; }
    /// Where step `s` of this run left the car (0: where it stood when the
    /// clock started), if the run got that far.
    std::optional<game::GhostTrack::Pose> pose_after(std::int64_t s) const {
        if (s < 0 || s >= static_cast<std::int64_t>(poses_.size())) return std::nullopt;
        return poses_[static_cast<std::size_t>(s)];
    }

    static void describe(bl::ClassBuilder<LevelReplay>& c);

private:
    // For the console.
    int stepsRun() const { return static_cast<int>(steps_run_); }
    int finishStep() const { return static_cast<int>(finish_step_); }
    bool drivenByReplay() const { return driven_by_replay(); }
    bool newRecord() const { return new_record_; }
    int runMs() const { return run_ms_; }

    void before_step(std::int64_t step) override;
    void after_step(std::int64_t step) override;
    void frame_start();
    void end_run();
    void keep_ghost();
    void apply_drive(std::int64_t s);
    bl::SceneObject* car() const;
    std::string record_key() const;
    bool keeps_records() const;

    GameManager* gm_ = nullptr;
    bl::PhysicsWorld* world_ = nullptr;
    int hook_ = 0;
    game::ReplayCourse course_;
    std::string layout_;
    bool started_ = false;
    bool ended_ = false;
    bool crossed_ = false;
    bool early_revive_ = false;
    std::int64_t start_step_ = 0;  // the world's step count when the clock started
    std::int64_t steps_run_ = 0;
    std::int64_t finish_step_ = 0;
    int scheme_ = -1;
    float torque_ = -1;
    game::Replay replay_;
    std::vector<game::GhostTrack::Pose> poses_;
    std::optional<game::GhostTrack> ghost_;  // a best run's, still following the car past the line
    std::optional<std::filesystem::path> record_file_;
    int run_ms_ = 0;
    std::optional<int> best_ms_;
    bool new_record_ = false;

    /// A replay to drive from, laid out by step for the run.
    struct Tape {
        game::Replay replay;
        std::vector<game::StepInput> inputs;  // [s - 1] for step s
        std::vector<int> controls;            // the same
        std::vector<float> torques;           // the same
        std::vector<std::int64_t> revives;    // after these steps
        std::vector<std::int64_t> resets;
    };
    std::optional<Tape> tape_;
    std::size_t next_revive_ = 0, next_reset_ = 0;
};
