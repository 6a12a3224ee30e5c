/*
 * Turns step counts into milliseconds, formats times and keeps the lowest one per key. A stored
 * value of 0 or less means no time: best reads it as none, and offer refuses to store one.
 */
#include "game/state/records.h"

#include <cstdio>

#include "game/state/pref_keys.h"
#include "platform/prefs/pref_store.h"

namespace game {

std::string keys::best_time(bool gt_mode, int level_index) {
    return std::string(gt_mode ? "BestGTTime" : "BestMRTime") + std::to_string(level_index);
}

std::string keys::best_course_time(std::string_view content_hash) {
    return "BestCourseTime" + std::string(content_hash);
}

namespace records {

int steps_to_ms(std::int64_t steps) {
    if (steps <= 0) return 0;
    // Adding half the divisor first rounds to the nearest: 1 step gives 1030 / 60 = 17 ms.
    const std::int64_t ms = (steps * 1000 + kStepsPerSecond / 2) / kStepsPerSecond;
    return ms > 2147483647 ? 2147483647 : static_cast<int>(ms);
}

std::string format_time(int ms) {
    if (ms < 0) ms = 0;
    // 83079 ms is cut to 8307 hundredths and reads "01:23.07"; minutes run on past 59.
    const int hundredths = ms / 10;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60,
                  hundredths % 100);
    return buf;
}

std::string format_seconds(int ms) {
    if (ms < 0) ms = 0;
    const int hundredths = ms / 10;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", hundredths / 100, hundredths % 100);
    return buf;
}

std::optional<int> best(const bl::PrefStore& prefs, std::string_view key) {
    const int v = prefs.get_int(key, 0);
    if (v <= 0) return std::nullopt;
    return v;
}

bool offer(bl::PrefStore& prefs, std::string_view key, int ms) {
    if (ms <= 0) return false;
    const std::optional<int> old = best(prefs, key);
    // Against a best of 23410, another 23410 is refused and 23400 replaces it.
    if (old && *old <= ms) return false;
    prefs.set_int(key, ms);
    return true;
}

}  // namespace records

}  // namespace game
