// The courses the game ships, as the game reads them at start-up.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "app/core/data_folder.h"
#include "scenes/level_courses.h"

namespace bl::test {

/// Read once per call; a missing or refused file fails the test that asks,
/// naming the file.
inline std::shared_ptr<const scenes::ShippedCourses> shipped_courses() {
    std::string error;
    auto courses = app::load_shipped_courses(error);
    if (!courses) throw std::runtime_error(error);
    return courses;
}

}  // namespace bl::test
