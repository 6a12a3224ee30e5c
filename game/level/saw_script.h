#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// A spinning saw: −100 degrees about its own x axis every frame, whatever the
/// frame's length or the time scale.
class SawScript final : public bl::Component {
public:
    void Update() override;
    static void describe(bl::ClassBuilder<SawScript>& c);
};
