#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// Turns its object about its own forward axis.
class RotatorZ final : public bl::Component {
public:
    float rotationVelocityZ = 100;  ///< degrees per second of game time

    void Update() override;
    static void describe(bl::ClassBuilder<RotatorZ>& c);
};
