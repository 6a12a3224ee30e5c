#pragma once

namespace bl {
class PrefStore;
}

namespace game {

/// The level progression at the finish: the MR counters when "MRMODE" is 1,
/// then, as a separate test, the GT counters when "GTMODE" is 1. Each level
/// counter moves on by one; its unlock counter follows it up, never down.
void advance_level_progression(bl::PrefStore& prefs);

/// `a + b`, held within the int range: stored values may sit at either end of it.
int saturating_add(int a, int b);

/// Adds `amount` coins to "Coins" (a negative amount takes them), the balance
/// held within the int range.
void add_coins(bl::PrefStore& prefs, int amount);

/// First-run set-up of the menu: runs while "FirstRun" is not 3.
void run_first_run_setup(bl::PrefStore& prefs);

/// Reward flags, the moments at which the level scene and the ad manager move them.
namespace reward_flags {
/// A level run starts: "Reviveme", "3x" and "yescalled" back to 0.
void on_level_start(bl::PrefStore& prefs);
/// The revive button: a rewarded advertisement is pending for a revive.
void on_revive_asked(bl::PrefStore& prefs);
/// The 3x button, before the advertisement is asked for: a 3x reward is pending.
void on_triple_pending(bl::PrefStore& prefs);
/// The 3x button, after the advertisement was asked for.
void on_triple_asked(bl::PrefStore& prefs);
/// A revive has been applied by the level scene.
void on_revive_applied(bl::PrefStore& prefs);
}  // namespace reward_flags

}  // namespace game
