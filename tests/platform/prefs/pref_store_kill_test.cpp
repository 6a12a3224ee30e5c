// A real child process writes preferences frame after frame and is killed
// with SIGKILL at a random moment; the store it leaves behind must open
// cleanly and hold at least the frame before the last one it reported.
//
// Frames count for durability, as in the console: once a frame has ended,
// the frame before it is on disk, whatever the scheduler does to the writer.
// The child checks that with a connection of its own before each report, and
// its frames take no time beyond their writes, as the console's do.

#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "tests/support/temp_dir.h"

namespace bl {
namespace {

namespace fs = std::filesystem;

// The committed value of "Frame", read from the file by a connection that is
// not the store's.
class CommittedFrame {
public:
    explicit CommittedFrame(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_prepare_v2(db_, "SELECT ivalue FROM prefs WHERE key = 'Frame'", -1, &stmt_, nullptr);
    }
    ~CommittedFrame() {
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    CommittedFrame(const CommittedFrame&) = delete;
    CommittedFrame& operator=(const CommittedFrame&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    int read() {
        const int value = sqlite3_step(stmt_) == SQLITE_ROW ? sqlite3_column_int(stmt_, 0) : -1;
        sqlite3_reset(stmt_);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// The child's whole life: nothing of the test framework, and it ends only by
// being killed or by _exit.
[[noreturn]] void run_frames(const fs::path& dir, int report_fd, unsigned seed) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<std::string> notes;
    auto store = PrefStore::open(dir, &notes);
    if (!notes.empty()) ::_exit(3);
    store->set_frame_durability(true);
    std::minstd_rand rng(seed);
    const int first = store->get_int("Frame");
    store->set_int("Frame", first);
    store->flush();  // so that the checking connection finds the row from the start
    CommittedFrame committed(dir / "prefs.sqlite3");
    if (!committed.ok()) ::_exit(6);

    for (int frame = first + 1; frame < first + 100000; ++frame) {
        store->set_int("Frame", frame - 1);  // rewritten below: only the last write of a frame counts
        store->set_int("Mirror", frame);
        store->set_string("Label", "frame " + std::to_string(frame));
        store->set_int("Noise" + std::to_string(rng() % 8), static_cast<int>(rng()));
        store->set_int("Frame", frame);
        store->end_frame();
        if (committed.read() < frame - 1) ::_exit(7);  // the frame before is not on disk
        if (::write(report_fd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) ::_exit(4);
    }
    ::_exit(5);
}

// Reads whole frame numbers from the pipe into `last`; false at end of file.
bool read_reports(int fd, std::string& buffer, int& last, int& count) {
    char bytes[4096];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n <= 0) return n < 0 && errno == EINTR;
    buffer.append(bytes, static_cast<std::size_t>(n));
    while (buffer.size() >= sizeof(int)) {
        std::memcpy(&last, buffer.data(), sizeof(int));
        buffer.erase(0, sizeof(int));
        ++count;
    }
    return true;
}

TEST(PrefStoreKill, ChildKilledDuringAWriteStormLosesNothingHandedOverAFrameBefore) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> run_ms(150, 300);

    int previous = 0;
    // The same store each round: every child starts from what the last kill left.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            run_frames(dir.path(), fds[1], seed + static_cast<unsigned>(round));
        }
        ::close(fds[1]);

        // Let it run for a while, and for a few frames at least, so that the
        // kill lands in the middle of the storm.
        int last = previous;
        int count = 0;
        std::string buffer;
        const auto start = std::chrono::steady_clock::now();
        const auto run_for = std::chrono::milliseconds(run_ms(rng));
        bool open = true;
        while (open && (count < 5 || std::chrono::steady_clock::now() - start < run_for)) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) open = read_reports(fds[0], buffer, last, count);
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;  // a stuck child
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        while (read_reports(fds[0], buffer, last, count)) {}
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ASSERT_GE(count, 5);

        std::vector<std::string> notes;
        auto store = PrefStore::open(dir.path(), &notes);
        EXPECT_TRUE(notes.empty()) << notes.front();
        const int saved = store->get_int("Frame");
        EXPECT_GE(saved, last - 1) << "last reported frame " << last;
        EXPECT_LE(saved, last + 1);  // a frame handed over just before its report
        // One transaction per hand-over: a frame's keys are saved together.
        EXPECT_EQ(store->get_int("Mirror"), saved);
        EXPECT_EQ(store->get_string("Label"), "frame " + std::to_string(saved));
        previous = saved;
    }
}

}  // namespace
}  // namespace bl
