/*
 * Adds feedback around the showroom without owning any of its state. Both the press and the frame
 * update fetch the live controller from its slot, read the car index from it and the coins or
 * ownership from the store, and do nothing when no controller is live. Buying stays with the
 * controller; the frame update then notices the new ownership by itself.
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
        if (coins < price) {
            // The difference of two stored 32-bit values: widened, so a
            // hand-edited balance far below zero still says a true number.
            const long long short_by = static_cast<long long>(price) - coins;
            // With a price of 500 and 120 coins the text reads "NOT ENOUGH COINS: 380 MORE".
            NotEnough->text = "NOT ENOUGH COINS: " + std::to_string(short_by) + " MORE";
            NotEnough->gameObject().set_active(true);
            start_routine(hide_notice(++notice_serial_));
        }
    }
    // Called whether or not the notice was shown, because BuyCar makes its own check of price and
    // balance.
    menu->BuyCar();
}

bl::Routine ShowroomAnswers::hide_notice(int serial) {
    co_await bl::wait_seconds(NoticeSeconds);
    // With the default 2.5 seconds, presses at 0 and 1 start timers 1 and 2. Timer 1 wakes at 2.5,
    // finds the serial at 2 and leaves the notice up; timer 2 hides it at 3.5.
    if (serial == notice_serial_ && NotEnough) NotEnough->gameObject().set_active(false);
}

void ShowroomAnswers::Update() {
    MainMenuManager* menu = MainMenuManager::Instance.get();
    if (!menu) return;
    const int owned = engine().prefs().get_int(keys::car(menu->ID)) == keys::kMarker ? 1 : 0;
    // Objects are touched only when the answer changes. The initial -1 equals neither 0 nor 1, so
    // the first frame with a controller always sets them.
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
        .op("Buy", &ShowroomAnswers::Buy);
}
