// Whatever the display's rate, the window plays the game in frames of one
// physics step: a second of pictures is sixty game frames.
#include "app/desktop/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace desktop {
namespace {

TEST(FramePacer, ASecondOfPicturesIsSixtyGameFramesAtAnyRate) {
    struct Case {
        const char* what;
        double hz;
        double jitter;  // seconds, alternating
    };
    const Case cases[] = {
        {"60 Hz", 60, 0}, {"60 Hz with jitter", 60, 0.0012}, {"59.94 Hz", 59.94, 0}, {"144 Hz", 144, 0},
        {"30 Hz", 30, 0}, {"75 Hz with jitter", 75, 0.0008},
    };
    for (const Case& c : cases) {
        FramePacer p;
        long frames = 0;
        int most = 0, least = 1000;
        const int pictures = static_cast<int>(std::lround(c.hz * 10));
        for (int i = 0; i < pictures; ++i) {
            const double dt = 1.0 / c.hz + (i % 2 ? c.jitter : -c.jitter);
            const int n = p.frames_for(dt);
            frames += n;
            most = std::max(most, n);
            least = std::min(least, n);
        }
        EXPECT_NEAR(static_cast<double>(frames), 600, 2) << c.what;
        if (c.hz > 55 && c.hz < 65) {
            // Near the game's rate: one game frame a picture, never two and then none.
            EXPECT_EQ(most, 1) << c.what;
            EXPECT_EQ(least, 1) << c.what;
        }
    }
}

TEST(FramePacer, AStallIsNotPlayedOutAndNothingIsNotAFrame) {
    FramePacer p;
    EXPECT_EQ(p.frames_for(2.0), 6);  // a tenth of a second at most
    EXPECT_EQ(p.frames_for(0), 0);
    EXPECT_EQ(p.frames_for(-1), 0);
    EXPECT_EQ(p.frames_for(std::nan("")), 0);
}

}  // namespace
}  // namespace desktop
