#pragma once

#include <optional>
#include <string>

namespace desktop {

/// Notices when progress stops being saved (or is saved again after a
/// trouble), so that the player hears of it once. Asking the store takes its
/// lock and copies a string: once a second is often enough.
class SavingWatcher {
public:
    static constexpr double kNoticeSeconds = 8.0;  // how long the notice shows

    /// Time to ask the store again, at `now` seconds of real time.
    bool due(double now);
    /// What the store said when asked (empty: all is saved). The line to
    /// tell the player when that is a trouble not told yet, else nothing.
    std::optional<std::string> seen(std::string problem);

private:
    std::string problem_;  // as last seen
    double checked_ = -1e9;
};

}  // namespace desktop
