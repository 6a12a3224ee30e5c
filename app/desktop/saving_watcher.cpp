/*
 * Limits how often the store is asked and turns a new trouble into one line to show.
 */
#include "app/desktop/saving_watcher.h"

#include <cctype>
#include <utility>

namespace desktop {

bool SavingWatcher::due(double now) {
    if (now - checked_ < 1.0) return false;
    checked_ = now;
    return true;
}

std::optional<std::string> SavingWatcher::seen(std::string problem) {
    if (problem == problem_) return std::nullopt;
    problem_ = std::move(problem);
    // Saved again: nothing to tell, but the same trouble counts as new next time.
    if (problem_.empty()) return std::nullopt;
    std::string line = problem_;
    line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    return line;
}

}  // namespace desktop
