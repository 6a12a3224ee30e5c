#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// A test aid on a car: while the key I is held, the car's vehicle controller
/// gets 3000 N·m of engine torque (never lowered again).
class forcee final : public bl::Component {
public:
    void Update() override;
    static void describe(bl::ClassBuilder<forcee>& c);
};
