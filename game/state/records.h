#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bl {
class PrefStore;
}

namespace game::records {

/// Seconds of game time in one fixed physics step.
inline constexpr int kStepsPerSecond = 60;

/// Whole milliseconds of game time in `steps` fixed steps, to the nearest.
int steps_to_ms(std::int64_t steps);

/// A time as the player reads it: minutes, seconds and hundredths
/// ("00:23.41"); the hundredths are cut, not rounded, so a time never reads
/// better than it was.
std::string format_time(int ms);

/// The same time in seconds, as the command-line checks write it ("23.41",
/// "83.07"): cut to the hundredth alike, so that every place shows one time.
std::string format_seconds(int ms);

/// The best time kept under `key`, if any (a value that is not a time, 0 or
/// less, counts as none).
std::optional<int> best(const bl::PrefStore& prefs, std::string_view key);

/// A finished run's time: kept as the best under `key` when there was none
/// or it is faster. True when it was kept (a new record); a tie is none.
bool offer(bl::PrefStore& prefs, std::string_view key, int ms);

}  // namespace game::records
