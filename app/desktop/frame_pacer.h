#pragma once

namespace desktop {

/// Turns the window's frame times into game frames of one physics step: the
/// game plays the same whatever the display's rate, and what a display at
/// 144 Hz or 30 Hz shows was simulated exactly as headless runs simulate it.
class FramePacer {
public:
    /// Seconds of real time in one game frame.
    static constexpr double kGameFrame = 1.0 / 60.0;
    /// A stall longer than this is not played out: the game loses the rest.
    static constexpr double kMaxOwed = 0.1;

    /// The game frames to run for a picture that took `dt` seconds. A display
    /// refreshing at nearly the game's rate is taken at its rate, so that
    /// timing jitter never makes two game frames of one picture and none of
    /// the next.
    int frames_for(double dt) {
        if (!(dt > 0)) return 0;
        if (dt > kGameFrame * 0.9 && dt < kGameFrame * 1.1) dt = kGameFrame;
        owed_ = owed_ + dt < kMaxOwed ? owed_ + dt : kMaxOwed;
        int n = 0;
        while (owed_ >= kGameFrame - 1e-9) {
            owed_ -= kGameFrame;
            ++n;
        }
        return n;
    }

private:
    double owed_ = 0;
};

}  // namespace desktop
