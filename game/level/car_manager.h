#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

/// The player car's outcomes: the finish, checkpoints (the respawn pose), dead
/// zones and obstacles (a free respawn the first time, a failed level after),
/// and the revive a rewarded advertisement pays for.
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

    /// Puts the car back at the respawn pose after a watched rewarded advertisement.
    void Revived();

    static void describe(bl::ClassBuilder<CarManager>& c);

private:
    /// Tells the player what ended the attempt.
    void attempt_ended(const std::string& cause);
    void first_failure();
    void put_back();
    void set_main_camera_target(bl::Transform* t);
    bl::Routine Cleared();
    bl::Routine onetimefailed();
};
