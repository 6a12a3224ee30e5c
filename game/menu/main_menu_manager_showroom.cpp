// The car showroom: browsing, buying and selecting a car.
#include <string>

#include "game/menu/main_menu_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/progression.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace keys = game::keys;
using bl::show;

// Moves one car forward and stores the new index at once, so the next load of the menu opens on
// the car last viewed. ID changes first because every later step reads it.
void MainMenuManager::NextCar() {
    bl::PrefStore& prefs = engine().prefs();
    if (ID < static_cast<int>(cars.size()) - 1) ++ID;
    prefs.set_int(keys::CarID, ID);
    // At the last car this hides a hidden neighbour and shows the car shown.
    show_car(ID - 1, false);
    show_car(ID, true);
    apply_ownership();
    // At car 8 the test 8 < 8 fails and Next disappears.
    show(NextButton, prefs.get_int(keys::CarID) < kLastCar);
    show(PrevButton, true);
    show_price();
}

void MainMenuManager::PrevCar() {
    bl::PrefStore& prefs = engine().prefs();
    if (ID > 0) --ID;
    prefs.set_int(keys::CarID, ID);
    // At car 0 the index stays put and this hides car 1, which is hidden already. An index past
    // the end is ignored by show_car.
    show_car(ID + 1, false);
    show_car(ID, true);
    apply_ownership();
    show(NextButton, true);
    show(PrevButton, prefs.get_int(keys::CarID) > 0);
    show_price();
}

void MainMenuManager::BuyCar() {
    bl::PrefStore& prefs = engine().prefs();
    // A car without a price is not for sale (a scene short of prices).
    if (ID < 0 || static_cast<std::size_t>(ID) >= Values.size()) return;
    int price = Values[static_cast<std::size_t>(ID)];
    // A balance equal to the price is enough: 500 coins buy a car at 500 and leave 0.
    if (prefs.get_int(keys::Coins) < price) return;
    // This is the marker that apply_ownership, SelectCar and ShowroomAnswers compare with to
    // decide that a car is owned.
    prefs.set_int(keys::car(ID), keys::kMarker);
    game::add_coins(prefs, -price);
    show(BuyBtn, false);
    show(SelectBtn, true);
    show_balance();
}

void MainMenuManager::SelectCar() {
    bl::PrefStore& prefs = engine().prefs();
    if (prefs.get_int(keys::car(ID)) == keys::kMarker) prefs.set_int(keys::CarID, ID);
    show(CarSelect, false);
    show(ModeSelect, true);
}

// Shows exactly one of the two buttons. It has to follow every change of ID, since it looks up the
// marker of the current car.
void MainMenuManager::apply_ownership() {
    bool owned = engine().prefs().get_int(keys::car(ID)) == keys::kMarker;
    show(BuyBtn, !owned);
    show(SelectBtn, owned);
}

// Each list is checked by itself, so a car without a spec sheet still appears, and callers may
// pass a neighbour's index without testing it.
void MainMenuManager::show_car(int index, bool on) {
    if (index < 0) return;
    auto i = static_cast<std::size_t>(index);
    if (i < cars.size()) show(cars[i], on);
    if (i < carspecs.size()) show(carspecs[i], on);
}

// Uses the same range test as BuyCar, so a car with a blank price is also one that cannot be
// bought.
void MainMenuManager::show_price() {
    if (!CarValue) return;
    bool priced = ID >= 0 && static_cast<std::size_t>(ID) < Values.size();
    CarValue->text = priced ? std::to_string(Values[static_cast<std::size_t>(ID)]) : "";
}
