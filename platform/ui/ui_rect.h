#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/engine/value.h"

namespace bl {

/// Where a UI element or panel sits on screen. Positions and sizes are in
/// reference pixels of a 1280 x 720 screen, scaled with the window.
class UiRect final : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};  ///< the element's centre, 0..1 of the screen (0,0 top left)
    Vec2 size;                ///< reference pixels; 0 lets the front end size it
    float fontScale = 1;
    int layer = 0;  ///< higher layers draw over lower ones

    static void describe(ClassBuilder<UiRect>& c);
};

}  // namespace bl
