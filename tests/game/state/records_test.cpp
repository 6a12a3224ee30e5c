// Best times: kept in whole milliseconds of game time, a new record only when
// faster, shown as minutes, seconds and hundredths.
#include "game/state/records.h"

#include <gtest/gtest.h>

#include "game/state/pref_keys.h"
#include "platform/prefs/pref_store.h"

namespace {

TEST(Records, TimesReadAsMinutesSecondsAndHundredthsNeverBetterThanTheyWere) {
    // The checks' seconds are cut to the hundredth alike: one run, one time.
    struct Case {
        int ms;
        const char* shown;
        const char* seconds;
    } cases[] = {{0, "00:00.00", "0.00"},        {9, "00:00.00", "0.00"},      {23419, "00:23.41", "23.41"},
                 {21070, "00:21.07", "21.07"},   {59999, "00:59.99", "59.99"}, {60000, "01:00.00", "60.00"},
                 {754321, "12:34.32", "754.32"}, {-5, "00:00.00", "0.00"},     {21317, "00:21.31", "21.31"}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::records::format_time(c.ms), c.shown) << c.ms;
        EXPECT_EQ(game::records::format_seconds(c.ms), c.seconds) << c.ms;
    }
    EXPECT_EQ(game::records::steps_to_ms(1), 17);     // 16.67 ms
    EXPECT_EQ(game::records::steps_to_ms(60), 1000);  // a second
    EXPECT_EQ(game::records::steps_to_ms(1405), 23417);
    EXPECT_EQ(game::records::steps_to_ms(0), 0);
}

TEST(Records, OnlyAFasterRunIsANewRecordAndEachLevelKeepsItsOwn) {
    auto prefs = bl::PrefStore::in_memory();
    const std::string gt3 = game::keys::best_time(true, 3);
    EXPECT_EQ(gt3, "BestGTTime3");
    EXPECT_EQ(game::keys::best_time(false, 18), "BestMRTime18");
    EXPECT_EQ(game::keys::best_course_time("5f3a9c0d1e2b4a67"), "BestCourseTime5f3a9c0d1e2b4a67");
    EXPECT_FALSE(game::records::best(*prefs, gt3));
    EXPECT_TRUE(game::records::offer(*prefs, gt3, 23410));   // the first is a record
    EXPECT_FALSE(game::records::offer(*prefs, gt3, 23410));  // a tie is not
    EXPECT_FALSE(game::records::offer(*prefs, gt3, 25000));
    EXPECT_TRUE(game::records::offer(*prefs, gt3, 21070));
    EXPECT_EQ(*game::records::best(*prefs, gt3), 21070);
    EXPECT_FALSE(game::records::best(*prefs, game::keys::best_time(false, 3)));
    // A hand-edited store: a time of 0 or less is no time.
    prefs->set_int(gt3, -7);
    EXPECT_FALSE(game::records::best(*prefs, gt3));
    EXPECT_TRUE(game::records::offer(*prefs, gt3, 30000));
    EXPECT_FALSE(game::records::offer(*prefs, gt3, 0));
}

}  // namespace
