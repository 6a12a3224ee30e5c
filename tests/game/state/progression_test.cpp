/*
 * Checks the rules that change the saved game state, each on a preference store held in memory:
 * moving the level counters on after a finished level, the setup for a first start, the names of
 * numbered keys, and the clearing of reward flags. The tests write the keys, call the function and
 * read the keys back, so the store is the only thing shared between the steps.
 */
#include "game/state/progression.h"

#include <gtest/gtest.h>

#include "game/state/pref_keys.h"
#include "platform/prefs/pref_store.h"

namespace game {
namespace {

namespace k = keys;

TEST(LevelProgression, CountersMoveOnAndUnlockFollowsUpOnly) {
    struct Case {
        const char* what;
        int gt_mode, mr_mode;
        int cur_gt, saved_gt, cur_mr, saved_mr;
        int want_cur_gt, want_saved_gt, want_cur_mr, want_saved_mr;
    } cases[] = {
        {"GT at its unlock counter", 1, 0, 2, 2, 0, 0, 3, 3, 0, 0},
        {"GT replaying an early level", 1, 0, 0, 3, 5, 5, 1, 3, 5, 5},
        {"last GT level", 1, 0, 18, 18, 0, 0, 19, 19, 0, 0},
        {"MR only", 0, 1, 4, 4, 7, 9, 4, 4, 8, 9},
        {"MR past its unlock counter", 0, 1, 0, 0, 9, 2, 0, 0, 10, 10},
        {"neither mode", 0, 0, 2, 2, 3, 3, 2, 2, 3, 3},
        {"both keys 1: each advances (the level scene keeps only one)", 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},
        {"mode key other than 1", 2, 0, 2, 2, 0, 0, 2, 2, 0, 0},
    };
    for (auto& c : cases) {
        // A new store for each case, so that no counter is carried over from the one before.
        auto p = bl::PrefStore::in_memory();
        p->set_int(k::GTMODE, c.gt_mode);
        p->set_int(k::MRMODE, c.mr_mode);
        p->set_int(k::CurrentGTLevel, c.cur_gt);
        p->set_int(k::SavedGTLevels, c.saved_gt);
        p->set_int(k::CurrentMRLevel, c.cur_mr);
        p->set_int(k::SavedMRLevels, c.saved_mr);
        advance_level_progression(*p);
        EXPECT_EQ(p->get_int(k::CurrentGTLevel), c.want_cur_gt) << c.what;
        EXPECT_EQ(p->get_int(k::SavedGTLevels), c.want_saved_gt) << c.what;
        EXPECT_EQ(p->get_int(k::CurrentMRLevel), c.want_cur_mr) << c.what;
        EXPECT_EQ(p->get_int(k::SavedMRLevels), c.want_saved_mr) << c.what;
    }
}

TEST(LevelProgression, FinishingTwiceFromTheMenuChoice) {
    auto p = bl::PrefStore::in_memory();
    p->set_int(k::GTMODE, 1);
    p->set_int(k::CurrentGTLevel, 2);
    p->set_int(k::SavedGTLevels, 2);
    advance_level_progression(*p);
    p->set_int(k::CurrentGTLevel, 0);  // the menu's level button for index 0
    advance_level_progression(*p);
    EXPECT_EQ(p->get_int(k::CurrentGTLevel), 1);
    // The first call raised both counters to 3. The replay of level 0 gives a current level of 1,
    // which must not pull the unlock counter down.
    EXPECT_EQ(p->get_int(k::SavedGTLevels), 3);
}

TEST(FirstRun, RunsWhileTheMarkerIsNotThreeAndKeepsOtherKeys) {
    auto p = bl::PrefStore::in_memory();
    run_first_run_setup(*p);
    EXPECT_EQ(p->get_int(k::FirstRun), 3);
    EXPECT_EQ(p->get_int(k::Coins), 1000);
    EXPECT_EQ(p->get_int(k::car(0)), 3);
    EXPECT_EQ(p->get_int(k::Musiconoff), 1);
    EXPECT_EQ(p->get_int(k::Soundonoff), 1);

    p->set_int(k::Coins, 40);
    // Car 4 gets the same value that marks car 0 as owned, to see whether a repeated setup takes
    // away a bought car.
    p->set_int(k::car(4), 3);
    p->set_int(k::Musiconoff, 0);
    run_first_run_setup(*p);  // marker 3: nothing
    EXPECT_EQ(p->get_int(k::Coins), 40);

    p->set_int(k::FirstRun, 1);
    run_first_run_setup(*p);  // any other value runs it again
    // The repeat overwrites the 40 coins and the music setting, but the setup doesn't touch the
    // car bought earlier.
    EXPECT_EQ(p->get_int(k::Coins), 1000);
    EXPECT_EQ(p->get_int(k::car(4)), 3);
    EXPECT_EQ(p->get_int(k::Musiconoff), 1);
}

TEST(PrefKeys, CarAndRotationKeys) {
    EXPECT_EQ(keys::car(0), "Car0");
    EXPECT_EQ(keys::car(8), "Car8");
    // Slots are numbered from 1 by the caller and from 0 in the key, whereas car numbers go into
    // the key unchanged.
    EXPECT_EQ(keys::ias_slot(1), "IAS_ADSlot_0");
    EXPECT_EQ(keys::ias_slot(9), "IAS_ADSlot_8");
}

// A revive earned in one run and not applied must not carry into the next.
TEST(RewardFlags, LevelStartClearsAllThree) {
    auto p = bl::PrefStore::in_memory();
    // All three start at 1, so the zeros below must come from the call and not from keys that were
    // never set.
    p->set_int(k::Reviveme, 1);
    p->set_int(k::ThreeX, 1);
    p->set_int(k::yescalled, 1);
    reward_flags::on_level_start(*p);
    EXPECT_EQ(p->get_int(k::Reviveme), 0);
    EXPECT_EQ(p->get_int(k::ThreeX), 0);
    EXPECT_EQ(p->get_int(k::yescalled), 0);
}

}  // namespace
}  // namespace game
