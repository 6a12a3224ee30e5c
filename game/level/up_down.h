#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// Bobs its object between two world heights on a sine, starting at the
/// middle and moving up first; only the height is written.
class UpDown final : public bl::Component {
public:
    float minY = 0;        ///< lowest world height, metres (read when the scene starts)
    float maxY = 5;        ///< highest world height, metres (read when the scene starts)
    float velocity = 100;  ///< degrees of phase per second of game time
    float halrfAmp = 0;    ///< own state: half the travel, metres
    float center = 0;      ///< own state: the middle height, metres
    float alpha = 0;       ///< own state: the phase, radians

    void Start() override;
    void Update() override;
    static void describe(bl::ClassBuilder<UpDown>& c);
};
