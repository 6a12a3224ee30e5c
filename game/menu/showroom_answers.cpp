/*
 * Adds answers around MainMenuManager, whose ID says which car is on show and whose Values hold
 * the prices by that index. Buy and Select act on a press, while Update compares the store with
 * what was last shown and switches badges, price and ownership marks when they differ; the buy
 * button's dimming is set afresh on each call. All three look the manager up again each time and
 * do nothing without one.
 */
#include "game/menu/showroom_answers.h"

#include <string>

#include "game/menu/main_menu_manager.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace keys = game::keys;

void ShowroomAnswers::Buy() {
    MainMenuManager* menu = MainMenuManager::Instance.get();
    if (!menu) return;
    const int id = menu->ID;
    if (id >= 0 && static_cast<std::size_t>(id) < menu->Values.size() && NotEnough) {
        const int price = menu->Values[static_cast<std::size_t>(id)];
        const int coins = engine().prefs().get_int(keys::Coins);
        // A price of 500 against 320 coins reads "NOT ENOUGH COINS: 180 MORE"; equal amounts give
        // no notice.
        if (coins < price) {
            // The difference of two stored 32-bit values: widened, so a
            // hand-edited balance far below zero still says a true number.
            const long long short_by = static_cast<long long>(price) - coins;
            NotEnough->text = "NOT ENOUGH COINS: " + std::to_string(short_by) + " MORE";
            NotEnough->gameObject().set_active(true);
            // Each notice takes a new serial. If a second press comes a second after the first,
            // the first timer wakes holding 1 while the member is 2, and leaves the text to the
            // second timer.
            start_routine(hide_notice(++notice_serial_));
        }
    }
    // Runs after the notice too, and for an ID without a price, so the decision to sell stays with
    // BuyCar.
    menu->BuyCar();
}

bl::Routine ShowroomAnswers::hide_notice(int serial) {
    co_await bl::wait_seconds(NoticeSeconds);
    if (serial == notice_serial_ && NotEnough) NotEnough->gameObject().set_active(false);
}

void ShowroomAnswers::Select() {
    MainMenuManager* menu = MainMenuManager::Instance.get();
    if (!menu) return;
    bl::PrefStore& prefs = engine().prefs();
    // A car that is not owned leaves the earlier choice as it was.
    if (prefs.get_int(keys::car(menu->ID)) == keys::kMarker) prefs.set_int(keys::SelectedCar, menu->ID);
}

void ShowroomAnswers::Start() {
    // A store from before the key: the car it drives is the one chosen, when
    // owned (browsing moves "CarID" from here on, so it is taken once).
    bl::PrefStore& prefs = engine().prefs();
    if (prefs.get_int(keys::SelectedCar, keys::kNoSelectedCar) != keys::kNoSelectedCar) return;
    const int driven = prefs.get_int(keys::CarID);
    // If the driven car is not owned, the choice falls to car 0.
    prefs.set_int(keys::SelectedCar, prefs.get_int(keys::car(driven)) == keys::kMarker ? driven : 0);
}

void ShowroomAnswers::Update() {
    MainMenuManager* menu = MainMenuManager::Instance.get();
    if (!menu) return;
    const bl::PrefStore& prefs = engine().prefs();
    // Any component may pay coins while the showroom is open (a reward, say).
    if (BuyButton && menu->ID >= 0 && static_cast<std::size_t>(menu->ID) < menu->Values.size())
        BuyButton->dimmed = prefs.get_int(keys::Coins) < menu->Values[static_cast<std::size_t>(menu->ID)];
    if (const int badge = prefs.get_int(keys::SelectedCar, keys::kNoSelectedCar); badge != badge_shown_) {
        badge_shown_ = badge;
        for (std::size_t i = 0; i < SelectedBadges.size(); ++i)
            if (SelectedBadges[i]) SelectedBadges[i]->set_active(static_cast<int>(i) == badge);
    }
    const int owned = prefs.get_int(keys::car(menu->ID)) == keys::kMarker ? 1 : 0;
    // shown_ starts at -1, which neither 0 nor 1 equals, so the first pass with a menu sets the
    // objects whatever state the scene gave them.
    if (owned == shown_) return;
    shown_ = owned;
    if (Owned) Owned->set_active(owned == 1);
    for (bl::SceneObject* o : PriceTexts)
        if (o) o->set_active(owned == 0);
}

void ShowroomAnswers::describe(bl::ClassBuilder<ShowroomAnswers>& c) {
    c.field("NotEnough", &ShowroomAnswers::NotEnough)
        .field("Owned", &ShowroomAnswers::Owned)
        .field("PriceTexts", &ShowroomAnswers::PriceTexts)
        .field("NoticeSeconds", &ShowroomAnswers::NoticeSeconds)
        .field("BuyButton", &ShowroomAnswers::BuyButton)
        .field("SelectedBadges", &ShowroomAnswers::SelectedBadges)
        .op("Buy", &ShowroomAnswers::Buy)
        .op("Select", &ShowroomAnswers::Select);
}
