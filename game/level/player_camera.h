#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// Scene wiring for the level's follow camera (on the object named "Camera"):
/// at scene start it points the follow camera on its object at the active car
/// tagged "Player". It must come after the level controller in scene order, so
/// that the chosen car is active by then.
class PlayerCamera final : public bl::Component {
public:
    void Start() override;
    static void describe(bl::ClassBuilder<PlayerCamera>& c);
};
