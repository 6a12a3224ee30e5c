#include "platform/io/stop_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace bl {
namespace {

// Each case in a child of its own: the dispositions are the process's.
int in_child(void (*body)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StopSignals, AreNotedWhileCaughtAndEndTheProcessOnceReleased) {
    // Caught: noted, the first one kept.
    EXPECT_EQ(in_child([] {
                  catch_stop_signals();
                  raise(SIGHUP);
                  raise(SIGTERM);
                  _exit(stop_signal() == SIGHUP ? 7 : 1);
              }),
              7);
    // Released after one came: it ends the process as it would have.
    EXPECT_EQ(in_child([] {
                  catch_stop_signals();
                  raise(SIGTERM);
                  release_stop_signals();
              }),
              128 + SIGTERM);
    // Blocked by the parent and waiting: caught once unblocked.
    EXPECT_EQ(in_child([] {
                  sigset_t set;
                  sigemptyset(&set);
                  sigaddset(&set, SIGINT);
                  sigprocmask(SIG_BLOCK, &set, nullptr);
                  raise(SIGINT);
                  catch_stop_signals();
                  _exit(stop_signal() == SIGINT ? 7 : 1);
              }),
              7);
    // Ignored by the parent (nohup): still ignored, caught or released.
    EXPECT_EQ(in_child([] {
                  signal(SIGHUP, SIG_IGN);
                  catch_stop_signals();
                  raise(SIGHUP);
                  release_stop_signals();
                  raise(SIGHUP);
                  _exit(stop_signal() == 0 ? 7 : 1);
              }),
              7);
}

}  // namespace
}  // namespace bl
