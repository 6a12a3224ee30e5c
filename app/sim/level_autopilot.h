// The autopilot set up for the level on screen: shared by the console's
// `drive`, `brisklane course check` and the desktop's frame benchmark, so all
// drive alike.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/courses.h"

namespace sim {

/// The course of the level on screen: a course from a file in play, else the
/// shipped level the keys choose (GT level 0 when no mode is chosen, the
/// level the scene shows then).
const scenes::CourseData& level_course(bl::Engine& e);

/// The path of `level_course(e)`.
scenes::CoursePath level_path(bl::Engine& e);

/// What the autopilot reads of a car.
bl::DriveState drive_state_of(bl::SceneObject& car, const bl::VehicleController& vc);

/// An autopilot along `path`, cornering within `vc`'s grip and probing the
/// ground through the physics world (which must exist).
bl::Autopilot level_autopilot(bl::Engine& e, const scenes::CoursePath& path, const bl::VehicleController& vc);

/// How a drive ended.
struct DriveOutcome {
    std::string outcome = "none";  ///< finish, failed, time, none (the level scene went away)
    double seconds = 0;            ///< game time driven
    double clock_seconds = 0;      ///< game time from the start of the level clock to the end
    float progress = 0;            ///< metres along the path where the car last was
};

/// Drives the player car of the level scene on screen with the autopilot
/// until the finish, a failure (a first failure, or the failed menu newly
/// shown), or `limit` seconds of game time (< 0: the countdown still to come,
/// the clock and a little more). `frame` runs one frame of `frame_length`
/// seconds. Without a level scene, a player car or physics it drives
/// nothing and `error` says what is missing. `flat`: the autopilot only
/// steers; the throttle stays fully down and it never brakes.
DriveOutcome drive_level(bl::Engine& e, double limit, double frame_length, const std::function<void()>& frame,
                         std::string& error, bool flat = false);

}  // namespace sim
