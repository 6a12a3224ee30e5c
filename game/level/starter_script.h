#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// The start countdown: three, two, one, go (1.5 s of game time each), then
/// the driving controls and the level clock.
class StarterScript final : public bl::Component {
public:
    bl::SceneObject* Three = nullptr;  // countdown displays, in the order they show
    bl::SceneObject* two = nullptr;
    bl::SceneObject* one = nullptr;
    bl::SceneObject* go = nullptr;
    bl::SceneObject* Controlls = nullptr;  ///< the level controller's driving controls
    bl::SceneObject* MainCam = nullptr;

    void Start() override;
    static void describe(bl::ClassBuilder<StarterScript>& c);

private:
    bl::Routine startit();
};
