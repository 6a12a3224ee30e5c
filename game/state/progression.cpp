/*
 * Changes the stored progress of the player: coins, level counters, first-run defaults and reward
 * flags. It keeps nothing in memory; the functions read and write the PrefStore they are given.
 * Coins and level counters grow through saturating_add, so they stop at the int limits instead of
 * overflowing.
 */
#include "game/state/progression.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "game/state/pref_keys.h"
#include "platform/prefs/pref_store.h"

namespace game {

std::string keys::car(int car_index) { return "Car" + std::to_string(car_index); }
std::string keys::ias_slot(int screen_number) { return "IAS_ADSlot_" + std::to_string(screen_number - 1); }

int saturating_add(int a, int b) {
    // Summed in long long because int overflow is undefined: 2147483647 + 1 is held at 2147483647.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(
        std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void add_coins(bl::PrefStore& prefs, int amount) {
    prefs.set_int(keys::Coins, saturating_add(prefs.get_int(keys::Coins), amount));
}

namespace {
// With current 4 and saved 4 both become 5; with current 2 and saved 7, current becomes 3 and
// saved stays.
void advance(bl::PrefStore& prefs, std::string_view current, std::string_view saved) {
    prefs.set_int(current, saturating_add(prefs.get_int(current), 1));
    int level = prefs.get_int(current);
    if (level > prefs.get_int(saved)) prefs.set_int(saved, level);
}
}  // namespace

void advance_level_progression(bl::PrefStore& prefs) {
    if (prefs.get_int(keys::MRMODE) == 1) advance(prefs, keys::CurrentMRLevel, keys::SavedMRLevels);
    if (prefs.get_int(keys::GTMODE) == 1) advance(prefs, keys::CurrentGTLevel, keys::SavedGTLevels);
}

void run_first_run_setup(bl::PrefStore& prefs) {
    if (prefs.get_int(keys::FirstRun) == keys::kMarker) return;
    prefs.set_int(keys::car(0), keys::kMarker);
    prefs.set_int(keys::Coins, 1000);
    prefs.set_int(keys::Musiconoff, 1);
    prefs.set_int(keys::Soundonoff, 1);
    // Written last: a set-up cut short leaves the marker unset and runs again from the start.
    prefs.set_int(keys::FirstRun, keys::kMarker);
}

namespace reward_flags {
void on_level_start(bl::PrefStore& prefs) {
    prefs.set_int(keys::Reviveme, 0);
    prefs.set_int(keys::ThreeX, 0);
    // A revive earned and never applied belongs to the run it was paid in.
    prefs.set_int(keys::yescalled, 0);
}
void on_revive_asked(bl::PrefStore& prefs) { prefs.set_int(keys::Reviveme, 1); }
void on_triple_pending(bl::PrefStore& prefs) { prefs.set_int(keys::ThreeX, 1); }
// Drops a pending revive but leaves "3x" as on_triple_pending set it, so the triple is the one
// request still open.
void on_triple_asked(bl::PrefStore& prefs) {
    prefs.set_int(keys::yescalled, 0);
    prefs.set_int(keys::Reviveme, 0);
}
void on_revive_applied(bl::PrefStore& prefs) {
    prefs.set_int(keys::Reviveme, 0);
    prefs.set_int(keys::yescalled, 0);
}
}  // namespace reward_flags

}  // namespace game
