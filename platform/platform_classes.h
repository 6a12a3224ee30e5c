#pragma once

#include "platform/engine/reflect.h"

namespace bl {

/// Adds the platform's own component classes (UI elements, audio sources,
/// physics bodies, vehicle, camera) to a registry.
void register_platform_classes(Registry& r);

}  // namespace bl
