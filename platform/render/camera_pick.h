#pragma once

#include <vector>

#include "platform/engine/math.h"

namespace bl {

class SceneObject;

/// Where the scene is seen from.
struct CameraView {
    Vec3 eye{0, 6, -14};
    Quat rot = Quat::euler(15, 0, 0);  ///< forward is the rotated +z
    float fov_y_deg = 60;
    const SceneObject* object = nullptr;  ///< the camera object; null for the default view
};

/// Picks the camera of the frame from the live objects, by the first rule that matches:
///  1. an active object whose name holds both "finish" and "cam" (any case): the
///     finish camera, switched on over the follow camera when the finish is crossed;
///  2. the active object named "Camera": the follow camera of a level;
///  3. the first active object, in scene order, whose name holds "cam" (any case):
///     the menu's orbit camera "Cam", a "MainCam" and the like;
///  4. none: a default view from behind and above the origin.
CameraView pick_camera(const std::vector<SceneObject*>& objects);

}  // namespace bl
