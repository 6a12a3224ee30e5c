#include "platform/io/stop_signals.h"

#include <array>
#include <csignal>
#include <cstddef>

namespace bl {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGHUP, SIGINT, SIGTERM};

// Written by the handler only; a signal handler can reach nothing else.
volatile std::sig_atomic_t g_stop_signal = 0;
// The signals the parent had the process ignore ("nohup"): they stay ignored.
std::array<bool, kStopSignals.size()> g_ignored{};

extern "C" void note_stop_signal(int signal) {
    if (g_stop_signal == 0) g_stop_signal = signal;
}

void set_action(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        if (!g_ignored[i]) sigaction(kStopSignals[i], &sa, nullptr);
}

}  // namespace

void catch_stop_signals() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        struct sigaction old {};
        g_ignored[i] = sigaction(kStopSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }
    set_action(&note_stop_signal);
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int stop_signal() { return g_stop_signal; }

void release_stop_signals() {
    set_action(SIG_DFL);
    if (const int s = g_stop_signal; s != 0) std::raise(s);
}

}  // namespace bl
