// The store on a disk that fills up: it keeps the log from taking the last
// of the space, gives the log's space back when the disk is full, saves
// again as soon as space returns (with nothing new written), and a start on
// a full disk loads every value its log holds instead of the defaults.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/prefs/pref_store.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace bl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string key(int i) { return "Storm" + std::to_string(i); }

// Waits (for the writer's own retries) until `holds`, at most `limit`.
template <class F> bool eventually(F holds, std::chrono::seconds limit = 20s) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (holds()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return holds();
}

TEST(PrefStoreFullDisk, SavesAgainAsSoonAsSpaceReturnsWithNothingNewWritten) {
    test::TempDir dir;
    test::SmallDisk disk(64u << 20);
    {
        auto s = PrefStore::open(dir.path());
        s->set_int("Coins", 1000);
        s->flush();
        ASSERT_EQ(s->problem(), "");
        // The disk fills up: not a byte more for the store.
        disk.resize(disk.used());
        for (int frame = 0; frame < 20; ++frame) {
            for (int i = 0; i < 100; ++i) s->set_int(key(frame * 100 + i), i);
            s->end_frame();
        }
        s->flush();
        ASSERT_GT(disk.refused(), 0u);
        EXPECT_NE(s->problem().find("will retry"), std::string::npos) << s->problem();
        EXPECT_NE(s->unsaved(), "");
        // Space comes back; the game writes nothing more.
        disk.resize(64u << 20);
        EXPECT_TRUE(eventually([&] { return s->unsaved().empty(); })) << s->unsaved();
        EXPECT_EQ(s->problem(), "");
    }
    auto again = PrefStore::open(dir.path());
    EXPECT_EQ(again->get_int("Coins"), 1000);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(again->get_int(key(i), -1), i % 100) << key(i);
}

TEST(PrefStoreFullDisk, AFullDiskHasTheLogCopiedBackAndCutToGiveItsSpace) {
    test::TempDir dir;
    test::SmallDisk disk(64u << 20);
    {
        auto s = PrefStore::open(dir.path());
        for (int i = 0; i < 500; ++i) s->set_int(key(i), 10);
    }  // closed: every row is in the file, the log gone
    auto s = PrefStore::open(dir.path());
    // The same values written over and over, each as long as before, grow
    // the log, not the file.
    for (int round = 11; round <= 50; ++round) {
        for (int i = 0; i < 500; ++i) s->set_int(key(i), round);
        s->end_frame();
    }
    s->flush();
    ASSERT_EQ(s->problem(), "");
    const std::uint64_t before = disk.used();
    disk.resize(before);  // full: the log cannot grow
    for (int i = 0; i < 500; ++i) s->set_int(key(i), 99);
    s->flush();
    EXPECT_GT(disk.refused(), 0u) << "the disk was never full";
    EXPECT_EQ(s->problem(), "");
    EXPECT_EQ(s->unsaved(), "");
    EXPECT_LT(disk.used(), before) << "the log kept its space";
    s.reset();
    auto again = PrefStore::open(dir.path());
    for (int i = 0; i < 500; ++i) ASSERT_EQ(again->get_int(key(i)), 99) << key(i);
}

TEST(PrefStoreFullDisk, AStartOnAFullDiskLoadsWhatTheLogHolds) {
    test::TempDir dir;
    test::SmallDisk disk(64u << 20);
    // A game whose values are in the log only (it has not closed its store).
    auto running = PrefStore::open(dir.path());
    running->set_int("Coins", 4321);
    running->set_string("Name", "player");
    for (int i = 0; i < 200; ++i) running->set_int(key(i), i);
    running->flush();
    ASSERT_TRUE(fs::exists(dir.path() / "prefs.sqlite3-wal"));
    disk.resize(disk.used());  // and the disk is full
    std::vector<std::string> notes;
    auto s = PrefStore::open(dir.path(), &notes);
    std::string said;
    for (const auto& n : notes) said += n + "\n";
    EXPECT_EQ(s->get_int("Coins"), 4321) << said;
    EXPECT_EQ(s->get_string("Name"), "player") << said;
    EXPECT_EQ(s->get_int(key(199)), 199) << said;
    // Once space returns, what this run writes is saved.
    s->set_int("Coins", 5000);
    s->end_frame();
    disk.resize(64u << 20);
    EXPECT_TRUE(eventually([&] { return s->unsaved().empty() && s->problem().empty(); }))
        << s->unsaved() << " / " << s->problem() << " / " << said;
    running.reset();
    s.reset();
    EXPECT_EQ(PrefStore::open(dir.path())->get_int("Coins"), 5000);
}

}  // namespace
}  // namespace bl
