// A sound store in an environment that does not let it write (read-only
// directory, side files it may not open) is kept where it is and read, and
// the values are saved once the environment allows; a full disk during play
// is retried and what stays unsaved is told at the end. Permissions do not
// bind root, so the cases run in a child process as the user "nobody" when
// the tests run as root.
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "tests/support/temp_dir.h"

namespace bl {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

bool contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

/// Runs `body` in a child process, as "nobody" when this process is root,
/// and returns what it wrote to its report (or why it could not run).
std::string as_unprivileged(const std::function<void(std::string& report)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            report = "SKIP cannot become nobody";
        } else {
            body(report);
        }
        const char* p = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "child ended badly";
    return report;
}

/// A data directory the unprivileged child may use, holding a store with a
/// few values, closed cleanly (its log copied back and removed).
struct SavedStore {
    test::TempDir root;
    fs::path dir;
    fs::path file;
    SavedStore() {
        dir = root.path() / "data";
        file = dir / "prefs.sqlite3";
        auto s = PrefStore::open(dir);
        s->set_int("Coins", 4321);
        s->set_string("Name", "player");
        s.reset();
        fs::permissions(root.path(), fs::perms::all);
        fs::permissions(dir, fs::perms::all);
        fs::permissions(file, fs::perms::all);
        if (::geteuid() == 0) {
            // The child is the owner of the directory, so it can give itself the right to write again.
            [[maybe_unused]] int rc = ::chown(dir.c_str(), kNobody, kNobody);
            rc = ::chown(file.c_str(), kNobody, kNobody);
        }
    }
    ~SavedStore() {
        std::error_code ec;
        fs::permissions(dir, fs::perms::all, ec);
    }
    bool moved_aside() const {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0) return true;
        return false;
    }
};

TEST(PrefStoreEnvironment, AReadOnlyDirectoryKeepsTheFileLoadsItAndSavesOnceItMay) {
    SavedStore saved;
    fs::permissions(saved.dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string report = as_unprivileged([&](std::string& out) {
        std::vector<std::string> notes;
        auto s = PrefStore::open(saved.dir, &notes);
        out += "notes: " + join(notes);
        out += "coins " + std::to_string(s->get_int("Coins")) + "\n";
        out += "name " + s->get_string("Name") + "\n";
        out += "problem: " + s->problem() + "\n";
        s->set_int("Coins", 5000);
        s->end_frame();
        s->flush();
        out += "after flush: " + s->problem() + "\n";
        // The player makes the directory writable again; the next write goes through.
        fs::permissions(saved.dir, fs::perms::owner_all, fs::perm_options::add);
        s->set_int("Other", 1);
        s->end_frame();
        s->flush();
        out += "recovered: [" + s->problem() + "]\n";
    });
    if (contains(report, "SKIP")) GTEST_SKIP() << report;
    EXPECT_TRUE(contains(report, "coins 4321\n")) << report;
    EXPECT_TRUE(contains(report, "name player\n")) << report;
    EXPECT_TRUE(contains(report, "cannot be saved")) << report;
    EXPECT_TRUE(contains(report, "problem: progress cannot be saved")) << report;
    EXPECT_TRUE(contains(report, "recovered: []")) << report;
    EXPECT_FALSE(saved.moved_aside());
    auto s = PrefStore::open(saved.dir);
    EXPECT_EQ(s->get_int("Coins"), 5000);
    EXPECT_EQ(s->get_int("Other"), 1);
    EXPECT_EQ(s->get_string("Name"), "player");
}

TEST(PrefStoreEnvironment, SideFilesItMayNotOpenLeaveTheFileInPlaceAndItsValuesLoaded) {
    SavedStore saved;
    for (const char* side : {"-wal", "-shm"}) {
        fs::path p = saved.file;
        p += side;
        std::ofstream(p).close();
        fs::permissions(p, fs::perms::none);
        if (::geteuid() == 0) [[maybe_unused]]
            int rc = ::chown(p.c_str(), 0, 0);
    }
    const std::string report = as_unprivileged([&](std::string& out) {
        std::vector<std::string> notes;
        auto s = PrefStore::open(saved.dir, &notes);
        out += "notes: " + join(notes);
        out += "coins " + std::to_string(s->get_int("Coins")) + "\n";
    });
    if (contains(report, "SKIP")) GTEST_SKIP() << report;
    EXPECT_TRUE(contains(report, "coins 4321\n")) << report;
    EXPECT_TRUE(contains(report, "cannot be saved")) << report;
    EXPECT_FALSE(saved.moved_aside()) << report;
    EXPECT_TRUE(fs::exists(saved.file));
}

TEST(PrefStoreEnvironment, AFileItMayNotReadIsLeftAloneAndNothingIsWrittenOverIt) {
    SavedStore saved;
    fs::permissions(saved.file, fs::perms::none);
    if (::geteuid() == 0) [[maybe_unused]]
        int rc = ::chown(saved.file.c_str(), 0, 0);
    const std::string report = as_unprivileged([&](std::string& out) {
        std::vector<std::string> notes;
        auto s = PrefStore::open(saved.dir, &notes);
        out += "notes: " + join(notes);
        // The first-run set-up of a store that read nothing must never reach the file.
        s->set_int("Coins", 1000);
        s->end_frame();
        s->flush();
    });
    if (contains(report, "SKIP")) GTEST_SKIP() << report;
    EXPECT_TRUE(contains(report, "will not be saved this session")) << report;
    EXPECT_FALSE(saved.moved_aside()) << report;
    fs::permissions(saved.file, fs::perms::owner_read | fs::perms::owner_write);
    auto s = PrefStore::open(saved.dir);
    EXPECT_EQ(s->get_int("Coins"), 4321);
}

TEST(PrefStoreEnvironment, AFailingDiskIsRetriedAndWhatStaysUnsavedIsTold) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    auto s = PrefStore::open(dir.path());
    s->set_int("Coins", 1);
    s->flush();
    EXPECT_EQ(s->problem(), "");
    EXPECT_EQ(s->unsaved(), "");

    // Another process holds the write lock longer than the writer waits.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &blocker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->set_int("Coins", 2);
    s->set_string("Name", "kept");
    s->end_frame();
    s->flush();
    EXPECT_TRUE(contains(s->problem(), "will retry")) << s->problem();
    EXPECT_EQ(s->unsaved(), "2 values (Coins, Name)");
    ASSERT_EQ(sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(blocker);

    s->flush();
    EXPECT_EQ(s->problem(), "");
    EXPECT_EQ(s->unsaved(), "");
}

TEST(PrefStoreFrames, AFrameOlderThanTheLastIsCommittedWhenTheFrameAfterNextBegins) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    auto s = PrefStore::open(dir.path());
    s->set_frame_durability(true);
    s->set_int("Frame", 0);
    s->flush();

    // The writer's commit of frame 1 waits behind another process's lock.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &blocker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([blocker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    s->set_int("Frame", 1);
    s->end_frame();  // frame 1 handed over
    s->set_int("Frame", 2);
    s->end_frame();  // frame 2 handed over: frame 1 is on disk before frame 3 begins

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT ivalue FROM prefs WHERE key = 'Frame'", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_GE(sqlite3_column_int(stmt, 0), 1);
    sqlite3_finalize(stmt);
    sqlite3_close(reader);
    release.join();
    sqlite3_close(blocker);
}

}  // namespace
}  // namespace bl
