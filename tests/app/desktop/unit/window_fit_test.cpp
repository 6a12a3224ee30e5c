// The first window fits the usable screen, its title bar included: a 1280 x 720
// window on a 1280 x 720 screen with a 22 px title bar loses nothing under it.
#include <gtest/gtest.h>

#include "app/desktop/window.h"

namespace desktop {
namespace {

TEST(FitWindow, TheWindowAndItsFrameStayInTheUsableArea) {
    struct Case {
        const char* what;
        int w, h;            // asked for
        int ux, uy, uw, uh;  // usable area
        WindowFrame frame;
        int fw, fh, fx, fy;  // the drawn area placed
    };
    const Case cases[] = {
        {"fits as it is, centred", 1280, 720, 0, 0, 1920, 1080, {22, 0, 0, 0}, 1280, 720, 320, 191},
        {"a title bar on a screen of the window's size",
         1280,
         720,
         0,
         0,
         1280,
         720,
         {22, 0, 0, 0},
         1280,
         698,
         0,
         22},
        {"a panel on top and borders", 1280, 720, 0, 32, 1280, 688, {24, 2, 2, 2}, 1276, 662, 2, 56},
        {"never below the smallest window", 1280, 720, 0, 0, 300, 150, {}, 320, 180, 0, 0},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h, x = 0, y = 0;
        fit_window(w, h, x, y, c.ux, c.uy, c.uw, c.uh, c.frame);
        EXPECT_EQ(w, c.fw) << c.what;
        EXPECT_EQ(h, c.fh) << c.what;
        EXPECT_EQ(x, c.fx) << c.what;
        EXPECT_EQ(y, c.fy) << c.what;
    }
}

}  // namespace
}  // namespace desktop
