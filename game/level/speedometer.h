#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {
class Text;
}

/// Scene wiring for the HUD's speedometer: shows the player car's speed in
/// whole kilometres an hour ("87 KM/H") on `text`, rewritten only when the
/// shown figure changes.
class Speedometer final : public bl::Component {
public:
    bl::Text* text = nullptr;

    void Update() override;
    static void describe(bl::ClassBuilder<Speedometer>& c);

private:
    int shown_ = -1;
};
