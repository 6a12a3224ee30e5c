#include "platform/camera/smooth_follow.h"

namespace bl {

void SmoothFollow::describe(ClassBuilder<SmoothFollow>& c) {
    c.field("target", &SmoothFollow::target)
        .field("distance", &SmoothFollow::distance)
        .field("height", &SmoothFollow::height)
        .field("heightDamping", &SmoothFollow::heightDamping)
        .field("rotationDamping", &SmoothFollow::rotationDamping);
}

}  // namespace bl
