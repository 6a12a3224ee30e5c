#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {
class Button;
class Text;
}  // namespace bl

/// Scene wiring that lets the showroom answer the player (it sits on an
/// object of its own, always active):
/// - the buy button is bound to `Buy`: with too few coins for the car shown
///   it says so in `NotEnough` ("NOT ENOUGH COINS: N MORE") for a moment,
///   then it hands the press to the menu controller's `BuyCar`, which buys or
///   refuses as it always does; while the coins fall short, `BuyButton` is
///   dimmed (it still answers, with the notice);
/// - while the car shown is owned, `Owned` shows in place of the price
///   (`PriceTexts` hide); otherwise the price shows;
/// - the select button is also bound to `Select`, which keeps the car chosen
///   in "SelectedCar"; that car's entry of `SelectedBadges` (one per car
///   index, on its spec sheet) shows, the others hide.
class ShowroomAnswers final : public bl::Component {
public:
    bl::Text* NotEnough = nullptr;
    bl::SceneObject* Owned = nullptr;
    std::vector<bl::SceneObject*> PriceTexts;
    float NoticeSeconds = 2.5f;  ///< seconds of game time the notice stays
    bl::Button* BuyButton = nullptr;
    std::vector<bl::SceneObject*> SelectedBadges;

    void Buy();
    void Select();
    void Start() override;
    void Update() override;

    static void describe(bl::ClassBuilder<ShowroomAnswers>& c);

private:
    bl::Routine hide_notice(int serial);
    int notice_serial_ = 0;  // a later notice outlives the timer of an earlier one
    int shown_ = -1;         // the ownership last shown: -1 none yet, 0 price, 1 owned
    int badge_shown_ = -2;   // the car whose badge shows; none yet
};
