#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {
class AudioSource;
class Text;
}  // namespace bl

/// Scene wiring for the short notices of a level run, on an always-active
/// object named "LevelNotices" that the player car finds by name: what ended
/// an attempt ("CRASHED", "IN THE WATER", "FELL OFF") and a passed checkpoint
/// (a sound and "CHECKPOINT"), and a checkpoint left out ("MISSED
/// CHECKPOINT"). One notice at a time: a new one replaces the
/// one showing and gets its own full time. An attempt that brought up the
/// failed menu says why on the menu itself, under its title, for as long as
/// the menu shows.
class LevelNotices final : public bl::Component {
public:
    bl::SceneObject* panel = nullptr;  ///< shown while a notice is up
    bl::Text* text = nullptr;
    bl::AudioSource* checkpointSound = nullptr;
    bl::SceneObject* failedMenu = nullptr;
    bl::Text* failedReason = nullptr;  ///< on the failed menu
    float attemptSeconds = 1.9f;       ///< game time; the free respawn comes 2 s after the failure
    float checkpointSeconds = 1.2f;    ///< game time
    float missedSeconds = 1.6f;        ///< game time

    /// The name of the object the player car looks for.
    static constexpr const char* kObjectName = "LevelNotices";
    /// The cause an obstacle gives.
    static constexpr const char* kCrashed = "CRASHED";
    /// The cause the level clock gives when it runs out.
    static constexpr const char* kTimeUp = "TIME UP";

    void AttemptEnded(const std::string& cause);
    void CheckpointPassed();
    /// The finish or a checkpoint was reached with an earlier checkpoint not passed.
    void CheckpointMissed();

    void Update() override;
    static void describe(bl::ClassBuilder<LevelNotices>& c);

private:
    void say(const std::string& what, float seconds);
    bl::Routine hide_after(float seconds, int serial);
    int serial_ = 0;
};
