#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace bl {

/// A camera that follows its target smoothly from behind and above; with no
/// target it stands still.
///
/// Runs in its frame step, which comes after the physics step of the frame
/// (docs/frame-order.md), so it sees where the car has just been moved. The
/// camera's height eases toward `height` above the target and its heading
/// toward the target's heading, each at its damping rate; it then stands
/// `distance` behind the target along that heading and looks at it. With a
/// physics world it follows the pose the car is drawn at.
///
/// The heading eases toward where the target is heading and turns on with
/// the target's own turning, so that in a steady bend it stays behind the
/// target instead of lagging ever further. The height never trails the target
/// by more than `maxHeightLag`, so a fall never leaves it looking straight up
/// or down. A new target, or one put somewhere else at once (a respawn), is
/// met at its place behind it instead of eased toward from where the camera
/// last stood.
class SmoothFollow final : public Component {
public:
    Transform* target = nullptr;
    float distance = 8;         ///< metres behind the target
    float height = 3.5f;        ///< metres above the target
    float heightDamping = 2;    ///< per second
    float rotationDamping = 3;  ///< per second
    float maxHeightLag = 6;     ///< metres the height may trail `height` above the target

    /// A target that moves this far (metres) in one frame was put there: the camera follows at once.
    static constexpr float kJump = 12;

    void Update() override;
    static void describe(ClassBuilder<SmoothFollow>& c);

    /// Heading in degrees (0 along +z, 90 along +x) of a rotation's forward axis.
    static float heading_of(Quat q);
    /// The rotation that looks from `from` toward `to`, upright.
    static Quat look_rotation(Vec3 from, Vec3 to);

private:
    const Transform* last_target_ = nullptr;
    Vec3 last_aim_;
    float last_heading_ = 0;
};

}  // namespace bl
