#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// Turns its object about its own up axis.
class RotatorY final : public bl::Component {
public:
    float rotationVelocityY = 100;  ///< degrees per second of game time

    void Update() override;
    static void describe(bl::ClassBuilder<RotatorY>& c);
};
