#include "platform/engine/log.h"

#include <cstdio>
#include <utility>

namespace bl {

void Log::write(std::string line) {
    if (echo_) std::fprintf(stderr, "[log] %s\n", line.c_str());
    // Nobody drains the log in the desktop game: keep the recent lines only.
    constexpr std::size_t kKeep = 10000;
    if (lines_.size() >= 2 * kKeep) lines_.erase(lines_.begin(), lines_.begin() + kKeep);
    lines_.push_back(std::move(line));
}

std::vector<std::string> Log::drain() { return std::exchange(lines_, {}); }

}  // namespace bl
