/*
 * Checks that a link is plain http or https and hands it to an opener: a browser tab in an
 * Emscripten build, a spawned child process elsewhere. Each spawned pid goes into a fixed array
 * that open() fills and reap() empties. Since open() reaps first, slots come free even if the
 * caller seldom calls reap().
 */
#include "app/desktop/url_opener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace desktop {

bool openable_url(std::string_view url) {
    if (url.size() > 2048) return false;
    auto starts = [&](std::string_view p) {
        if (url.size() < p.size()) return false;
        return std::equal(p.begin(), p.end(), url.begin(), [](char want, char got) {
            return std::tolower(static_cast<unsigned char>(got)) == want;
        });
    };
    std::size_t rest;
    if (starts("https://")) rest = 8;
    else if (starts("http://")) rest = 7;
    else return false;
    if (url.size() <= rest) return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        // Unsigned, bytes from 0x80 up pass; as negative chars they would fall under the 0x20
        // test.
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

UrlOpener::~UrlOpener() { (void)reap(); }

bool UrlOpener::open(const std::string& url, std::string& why) {
    if (!openable_url(url)) {
        why = "not an http or https link";
        return false;
    }
#ifdef __EMSCRIPTEN__
    // A page opens links in a tab of their own, which learns nothing of the game's.
    if (program_ == kBrowserTab) {
        EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
        return true;
    }
    // A page starts no programs.
    why = program_ + " is not installed";
    return false;
#else
    reap();
    if (count_ >= kMaxChildren) {
        why = "too many links are still opening";
        return false;
    }
    std::string prog = program_;
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value, so the message is built from rc and not errno.
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        why = rc == ENOENT ? prog + " is not installed" : "cannot start " + prog + ": " + std::strerror(rc);
        return false;
    }
    children_[count_++] = pid;
    return true;
#endif
}

std::vector<std::string> UrlOpener::reap() {
    std::vector<std::string> failed;
    for (int i = 0; i < count_;) {
        int status = 0;
        pid_t r = waitpid(children_[i], &status, WNOHANG);
        if (r == children_[i] && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            // xdg-open's own statuses: 3 no tool for the link, 4 the tool failed.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            failed.push_back(code == 3 || code == 4
                                 ? "no program here opens web links"
                                 : program_ + " failed (status " + std::to_string(code) + ")");
        }
        // The last pid fills the freed slot and i stays put, so that pid is checked next. A
        // waitpid error also drops the entry; 0 means still running and keeps it.
        if (r == children_[i] || r < 0) children_[i] = children_[--count_];
        else ++i;
    }
    return failed;
}

}  // namespace desktop
