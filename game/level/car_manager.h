#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

/// The player car's outcomes: the finish, checkpoints (the respawn pose), dead
/// zones and obstacles (a free respawn the first time, a failed level after),
/// and the revive a rewarded advertisement pays for.
///
/// The checkpoints count in course order, each once: a later one touched
/// before its turn is missed, and the finish counts only once all were
/// passed. A car that failed takes nothing (no checkpoint, no finish) and
/// stays where it failed until it is put back; so does a car under the
/// failed menu.
class CarManager final : public bl::Component {
public:
    /// The chosen car's component (the first car component created in the run).
    static bl::Slot<CarManager> Instance;

    bool success = false;            ///< own state: the finish has been crossed
    bool failedonce = false;         ///< own state: the first failure has happened
    bool failedagain = false;        ///< own state: put back once; the next failure fails the level
    bl::Vec3 pos;                    ///< own state: respawn position, world coordinates (metres)
    bl::Quat rot;                    ///< own state: respawn rotation, world
    bl::SceneObject* Cam = nullptr;  ///< the camera the revive points back at the car

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(bl::SceneObject& other) override;
    void OnCollisionEnter(bl::SceneObject& other) override;

    void Update() override;

    /// Puts the car back at the respawn pose after a watched rewarded advertisement.
    void Revived();

    /// The car stops where it is and takes nothing until it is put back:
    /// under the failed menu (the clock ran out, say), and while the level is left.
    void HoldStill();

    /// Checkpoints of the course passed so far, in order, and how many it has.
    std::size_t checkpoints_passed() const { return passed_; }
    std::size_t checkpoints() const { return gates_.size(); }
    /// Failed and not yet put back: no checkpoint or finish counts.
    bool down() const { return down_ != Down::no; }
    /// Crossing the finish now would count: every checkpoint passed in order
    /// and the car not down.
    bool finish_counts() const { return !down() && passed_ >= gates_.size(); }

    static void describe(bl::ClassBuilder<CarManager>& c);

private:
    /// How a car that failed stays where it failed.
    enum class Down {
        no,
        stopped,  ///< held still (an obstacle, the level failed)
        sinking,  ///< going under the water it drove into, then still
        falling,  ///< straight down, off the world's edge or the road
    };

    /// Tells the player what ended the attempt.
    void attempt_ended(const std::string& cause);
    void first_failure();
    void put_back();
    void go_down(Down how);
    /// How a car stays that failed in the dead zone `dead`.
    static Down down_in(bl::SceneObject& dead);
    void checkpoint(bl::SceneObject& gate);
    void missed_checkpoint();
    // For the console.
    int checkpointsPassed() const { return static_cast<int>(passed_); }
    bool isDown() const { return down(); }
    void set_main_camera_target(bl::Transform* t);
    bl::Routine Cleared();
    bl::Routine onetimefailed();

    std::vector<bl::SceneObject*> gates_;  // the course's checkpoints, in course order
    std::size_t passed_ = 0;
    Down down_ = Down::no;
    float sunk_ = 0;  // metres below where it went into the water
};
