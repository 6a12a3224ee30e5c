// The autopilot set up for the level the preference keys chose: shared by the
// console's `drive` and the desktop's frame benchmark, so both drive alike.
#pragma once

#include "platform/engine/engine.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/courses.h"

namespace sim {

/// The path of the level the keys chose (GT level 0 when no mode is chosen,
/// the level the scene shows then).
scenes::CoursePath level_path(bl::Engine& e);

/// What the autopilot reads of a car.
bl::DriveState drive_state_of(bl::SceneObject& car, const bl::VehicleController& vc);

/// An autopilot along `path`, cornering within `vc`'s grip and probing the
/// ground through the physics world (which must exist).
bl::Autopilot level_autopilot(bl::Engine& e, const scenes::CoursePath& path, const bl::VehicleController& vc);

}  // namespace sim
