// The player hears once that progress is not being saved, and again only
// when a new trouble comes; the store is asked at most once a second.
#include "app/desktop/saving_watcher.h"

#include <gtest/gtest.h>

#include <string>

namespace desktop {
namespace {

TEST(SavingWatcher, TellsEachNewTroubleOnceAndAsksOnceASecond) {
    const struct {
        double now;
        const char* problem;  // what the store says, if it is asked
        bool asked;
        const char* told;  // nullptr: nothing
    } steps[] = {
        {0.0, "", true, nullptr},
        {0.5, "disk full", false, nullptr},  // too soon to ask
        {1.0, "disk full", true, "Disk full"},
        {2.0, "disk full", true, nullptr},  // the same trouble is not told again
        {3.0, "", true, nullptr},           // saved again: nothing to tell
        {4.0, "disk full", true, "Disk full"},
        {5.0, "cannot write the store", true, "Cannot write the store"},
        {5.9, "", false, nullptr},
    };
    SavingWatcher w;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        ASSERT_EQ(w.due(s.now), s.asked);
        if (!s.asked) continue;
        const auto told = w.seen(s.problem);
        if (s.told) EXPECT_EQ(told, std::string(s.told));
        else EXPECT_FALSE(told);
    }
}

}  // namespace
}  // namespace desktop
