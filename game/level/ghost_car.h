#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/level/replay.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

class LevelReplay;

namespace bl {
class MeshShape;
class Text;
}  // namespace bl

/// The ghost: while a level is driven and the level's best run was kept, a
/// see-through car drives that run step for step from the moment the level
/// clock starts. It has no body and no collider, so it touches nothing and
/// triggers nothing; it only shows where the best run was at this step. The
/// pause menu's switch turns it off, and the choice is kept ("Ghostonoff").
class GhostCar final : public bl::Component {
public:
    bl::SceneObject* body = nullptr;  ///< the see-through car (its shape), shown while the ghost drives
    std::vector<bl::Color> paint;     ///< each car's colour, by car index
    float alpha = 0.4f;               ///< how much of the ghost shows, clear of the player's car
    bl::Text* Label = nullptr;        ///< the pause menu's switch: "GHOST ON" / "GHOST OFF"

    void Start() override;
    void Update() override;

    /// The pause menu's switch.
    void ToggleGhost();

    /// Where the ghost is at this step (for the console); none while it does not drive.
    std::optional<game::GhostTrack::Pose> pose() const;
    /// The best run's track was found and fits this level.
    bool has_track() const { return !track_.empty(); }
    /// How much of the ghost shows now: `alpha`, fading to almost nothing
    /// while it overlaps the player's car (at the start, say), so that the
    /// two never blur into one.
    float shown_alpha() const { return shown_alpha_; }

    static void describe(bl::ClassBuilder<GhostCar>& c);

private:
    void load();
    void show_label();
    std::int64_t step() const;
    bool driving() const;
    float fade_near(const bl::Vec3& at) const;

    LevelReplay* run_ = nullptr;
    bool on_ = true;
    bool looked_ = false;  // the replays folder was asked
    std::vector<game::GhostTrack::Pose> track_;
    float shown_alpha_ = 0;
};
