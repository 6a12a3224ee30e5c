#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_data.h"
#include "scenes/courses.h"

namespace scenes {

/// Adds one level as scene data: a root object named `level` holding its
/// laid-out course, the finish with its display cars and finish camera, and
/// "CarPlacer". `car_colors` gives the nine display cars' paint. Returns the
/// hash of the laid-out course (`layout_hash`).
std::string add_level_objects(bl::SceneBuilder& b, const std::string& level, const CourseData& course,
                              bool active, const std::vector<bl::Color>& car_colors);

}  // namespace scenes
