#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {

/// A camera that follows its target smoothly from behind and above; with no
/// target it stands still.
class SmoothFollow final : public Component {
public:
    Transform* target = nullptr;
    float distance = 8;         ///< metres behind the target
    float height = 3.5f;        ///< metres above the target
    float heightDamping = 2;    ///< per second
    float rotationDamping = 3;  ///< per second

    static void describe(ClassBuilder<SmoothFollow>& c);
};

}  // namespace bl
