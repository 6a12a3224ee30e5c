// A window made larger from outside than the driver can draw (another
// program resizing it, as a window manager could) is sized back and never
// drawn at that size: software rasterisers crash on such a picture.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/app/desktop/run_process.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace desktop_test {
namespace {

using namespace std::chrono_literals;

/// The top-level window named `name` on `display`, or 0.
::Window find_window(Display* display, const char* name) {
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            if (std::string(title) == name) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

TEST(DesktopWindowSize, AWindowResizedPastWhatTheDriverDrawsIsSizedBack) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    const auto info = dir.path() / "display";
    // The game's display, its authority and its process id, written before it starts.
    const std::string command = "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$$\" > '" +
                                info.string() + ".tmp' && mv '" + info.string() + ".tmp' '" + info.string() +
                                "' && exec '" + BRISKLANE_EXE + "' --windowed 640x360 --data-dir '" +
                                dir.path().string() + "'";
    std::optional<Outcome> outcome;
    std::thread game([&] { outcome = run(under_xvfb(*xvfb, {"sh", "-c", command}), window_env(), {}, 120); });
    std::string display_name, authority;
    pid_t pid = 0;
    // Whatever check fails below, the game is ended and its thread joined, so
    // the failure is reported instead of the test aborting on a live thread.
    struct EndGame {
        std::thread& game;
        pid_t& pid;
        ~EndGame() {
            if (pid > 0) ::kill(pid, SIGTERM);
            if (game.joinable()) game.join();
        }
    } end_game{game, pid};
    for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
        std::istringstream lines(slurp(info));
        if (std::getline(lines, display_name) && std::getline(lines, authority) && (lines >> pid)) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_GT(pid, 0) << "the game did not start";
    setenv("XAUTHORITY", authority.c_str(), 1);
    Display* display = XOpenDisplay(display_name.c_str());
    ASSERT_NE(display, nullptr) << display_name;
    ::Window window = 0;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         !window && std::chrono::steady_clock::now() < until;) {
        window = find_window(display, "Brisklane");
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(window, 0u) << "no game window";
    std::this_thread::sleep_for(1s);  // a few frames drawn
    // How the game ended, once it has: its status and what it printed.
    const auto death = [&] {
        if (game.joinable()) game.join();
        pid = 0;
        return outcome ? "status " + std::to_string(outcome->status) + ": " + outcome->err : std::string();
    };

    for (unsigned side : {32768u, 65535u}) {
        XResizeWindow(display, window, side, side);
        XSync(display, False);
        // A frame at the largest size takes a software rasteriser a while: wait for the game to size back.
        XWindowAttributes a{};
        for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
            ASSERT_EQ(::kill(pid, 0), 0) << "the game died after a resize to " << side << ", " << death();
            ASSERT_NE(XGetWindowAttributes(display, window, &a), 0);
            if (a.width <= 16384 && a.height <= 16384) break;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_LE(a.width, 16384) << side;
        EXPECT_LE(a.height, 16384) << side;
        std::this_thread::sleep_for(1s);  // and draws at that size
        ASSERT_EQ(::kill(pid, 0), 0) << "the game died after a resize to " << side << ", " << death();
    }
    // A storm of resizes, past the cap and back, some landing between the
    // game's check of the size and its first draw of a frame.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a dead game's window is reported below
    for (int n = 0; n < 200; ++n) {
        XResizeWindow(display, window, 32768, 32768);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(n % 13));
        XResizeWindow(display, window, 640, 360);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(n % 7));
        ASSERT_EQ(::kill(pid, 0), 0) << "the game died in a storm of resizes, at " << n << ", " << death();
    }
    XCloseDisplay(display);
    ::kill(pid, SIGTERM);
    game.join();
    pid = 0;
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    const std::string settings = slurp(dir.path() / "desktop-settings.txt");
    EXPECT_NE(settings.find("window_width = "), std::string::npos) << settings;
    EXPECT_EQ(settings.find("window_width = 32768"), std::string::npos) << settings;
}

}  // namespace
}  // namespace desktop_test
