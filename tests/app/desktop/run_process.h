#pragma once

// Runs the game's executable for the desktop tests: an argument vector (no
// shell), extra environment, output captured, a time limit.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace desktop_test {

/// A fresh directory for one test's data, removed at the end.
struct TempDir : bl::test::TempDir {
    TempDir() : bl::test::TempDir("brisklane-desktop") {}
};

struct Outcome {
    int status = -1;  ///< exit status, or 128 + signal
    std::string out, err;
    bool timed_out = false;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// The program's path when it is on PATH.
inline std::optional<std::string> on_path(const std::string& prog) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        std::filesystem::path p = std::filesystem::path(d) / prog;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return std::nullopt;
}

/// Leaks that Mesa, X and D-Bus leave at exit are theirs; the game's own still count.
inline std::string lsan_options() {
    std::string opts = std::string("LSAN_OPTIONS=suppressions=") + BRISKLANE_SOURCE_DIR +
                       "/tests/app/desktop/lsan.supp:print_suppressions=0";
    if (const char* old = std::getenv("LSAN_OPTIONS"); old && *old) opts += std::string(":") + old;
    return opts;
}

/// The environment of a windowed run of the game in a test: the leak
/// checker's suppressions, no sound device, and no Mesa shader cache. The
/// cache is shared between the tests' processes, and its writer thread, still
/// busy at exit when another process had just filled the cache, crashed the
/// leak checker's thread-stopping tracer in sanitizer builds.
inline std::vector<std::string> window_env(std::vector<std::string> more = {}) {
    std::vector<std::string> env = {lsan_options(), "SDL_AUDIODRIVER=dummy",
                                    "MESA_SHADER_CACHE_DISABLE=true"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

/// Runs `argv` with the environment minus `drop` plus `add` ("NAME=value"),
/// in `dir`. After `term_after` seconds it is sent `term_signal`; after
/// `limit` seconds, SIGKILL. With `pending_at_start`, that signal is sent
/// before the program's first instruction: it starts with it blocked, and
/// the signal waits until the program unblocks it.
inline Outcome run(const std::vector<std::string>& argv, const std::vector<std::string>& add = {},
                   const std::vector<std::string>& drop = {}, double limit = 120,
                   std::optional<double> term_after = std::nullopt, int term_signal = SIGTERM,
                   int pending_at_start = 0) {
    Outcome r;
    TempDir io;
    const auto out_path = io.path() / "out", err_path = io.path() / "err";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string name = kv.substr(0, kv.find('='));
        bool dropped = false;
        for (const auto& d : drop) dropped = dropped || d == name;
        for (const auto& a : add) dropped = dropped || a.substr(0, a.find('=')) == name;
        if (!dropped) env.push_back(kv);
    }
    env.insert(env.end(), add.begin(), add.end());
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& a : argv_copy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (pending_at_start != 0) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, pending_at_start);
        posix_spawnattr_setsigmask(&attr, &blocked);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        r.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return r;
    }
    if (pending_at_start != 0) kill(pid, pending_at_start);
    const auto start = std::chrono::steady_clock::now();
    bool termed = false;
    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (term_after && !termed && t >= *term_after) {
            kill(pid, term_signal);
            termed = true;
        }
        if (t >= limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}

/// `xvfb-run` with a 1280 x 720 screen in front of `argv`.
inline std::vector<std::string> under_xvfb(const std::string& xvfb, std::vector<std::string> argv) {
    std::vector<std::string> full = {xvfb, "-a", "-s", "-screen 0 1280x720x24"};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

}  // namespace desktop_test
