#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// Scene wiring of the failed menu's revive offer (sits on the failed menu):
/// - each time the failed menu opens, the revive offer (the level controller's
///   `failedrevivePanel`, with the revive button, ring and count) opens with it;
/// - while the offer is shown and no loading-advert panel covers it, the level
///   controller's `TimeDownads` runs once per frame, so the offer times out
///   after the player has seen it for 5 s of game time in all;
/// - once the driving controls are back (a revive was applied), the failed
///   menu closes, so that a later failure opens it, and the offer, again.
class ReviveOffer final : public bl::Component {
public:
    void OnEnable() override;
    void Update() override;
    static void describe(bl::ClassBuilder<ReviveOffer>& c);
};
