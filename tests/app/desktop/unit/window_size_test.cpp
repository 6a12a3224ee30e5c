// The window's size against what the screen shows and the driver draws: a
// window made larger from outside (another program resizing it, as a window
// manager could) is sized back to the screen and never drawn larger, since
// software rasterisers crash on a picture past their cap and every pixel
// costs memory; and full screen, without a window manager to make it so,
// still fills the screen and comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "tests/app/desktop/run_process.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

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

/// The game in a window on an X server of its own (1280 x 720, no window
/// manager), and a connection to that server to play the window system's part.
class GameOnX {
public:
    explicit GameOnX(const std::string& xvfb) {
        const auto info = dir.path() / "display";
        // The game's display, its authority and its process id, written before it starts.
        const std::string command = "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$$\" > '" +
                                    info.string() + ".tmp' && mv '" + info.string() + ".tmp' '" +
                                    info.string() + "' && exec '" + BRISKLANE_EXE +
                                    "' --windowed 640x360 --data-dir '" + dir.path().string() + "'";
        game_ = std::thread([this, xvfb, command] {
            outcome_ = run(under_xvfb(xvfb, {"sh", "-c", command}), window_env(), {}, 120);
        });
        std::string display_name, authority;
        for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
            std::istringstream lines(slurp(info));
            if (std::getline(lines, display_name) && std::getline(lines, authority) && (lines >> pid)) break;
            std::this_thread::sleep_for(50ms);
        }
        if (pid <= 0) return;
        setenv("XAUTHORITY", authority.c_str(), 1);
        display = XOpenDisplay(display_name.c_str());
        for (auto until = std::chrono::steady_clock::now() + 60s;
             display && !window && std::chrono::steady_clock::now() < until;) {
            window = find_window(display, "Brisklane");
            std::this_thread::sleep_for(100ms);
        }
        std::this_thread::sleep_for(1s);  // a few frames drawn
    }
    // Whatever check fails, the game is ended and its thread joined, so the
    // failure is reported instead of the test aborting on a live thread.
    ~GameOnX() {
        if (display) XCloseDisplay(display);
        if (pid > 0) ::kill(pid, SIGTERM);
        if (game_.joinable()) game_.join();
    }
    GameOnX(const GameOnX&) = delete;
    GameOnX& operator=(const GameOnX&) = delete;

    bool alive() const { return pid > 0 && ::kill(pid, 0) == 0; }
    /// How the game ended, once it has: its status and what it printed.
    std::string death() {
        if (game_.joinable()) game_.join();
        pid = 0;
        return outcome_ ? "status " + std::to_string(outcome_->status) + ": " + outcome_->err : std::string();
    }
    /// Asks the game to quit and waits for it; its outcome.
    std::optional<Outcome> quit() {
        // First: once the game is gone, so is its server, and Xlib ends a
        // program whose connection breaks.
        if (display) XCloseDisplay(display);
        display = nullptr;
        ::kill(pid, SIGTERM);
        if (game_.joinable()) game_.join();
        pid = 0;
        return outcome_;
    }
    /// The window's size and place on the screen.
    XWindowAttributes geometry() const {
        XWindowAttributes a{};
        XGetWindowAttributes(display, window, &a);
        return a;
    }
    /// Waits up to `limit` for `holds` of the window's geometry.
    bool wait_for(const std::function<bool(const XWindowAttributes&)>& holds,
                  std::chrono::seconds limit = 60s) {
        for (auto until = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < until;) {
            if (!alive()) return false;
            if (holds(geometry())) return true;
            std::this_thread::sleep_for(100ms);
        }
        return holds(geometry());
    }
    /// A key pressed and released on the window, as the keyboard would.
    void press(KeySym key) {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xkey.display = display;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(display, key);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        for (int type : {KeyPress, KeyRelease}) {
            e.xkey.type = type;
            XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        XSync(display, False);
    }

    TempDir dir;
    pid_t pid = 0;
    Display* display = nullptr;
    ::Window window = 0;

private:
    std::optional<Outcome> outcome_;
    std::thread game_;
};

TEST(DesktopWindowSize, AWindowResizedPastTheScreenIsSizedBackToIt) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    GameOnX g(*xvfb);
    ASSERT_GT(g.pid, 0) << "the game did not start";
    ASSERT_NE(g.display, nullptr);
    ASSERT_NE(g.window, 0u) << "no game window";
    // Past what the driver draws, and past the screen only.
    for (unsigned side : {32768u, 65535u, 1400u}) {
        XResizeWindow(g.display, g.window, side, side);
        XSync(g.display, False);
        // A frame at the largest size takes a software rasteriser a while: wait for the game to size back.
        const bool back =
            g.wait_for([](const XWindowAttributes& a) { return a.width <= 1280 && a.height <= 720; });
        ASSERT_TRUE(g.alive()) << "the game died after a resize to " << side << ", " << g.death();
        const XWindowAttributes a = g.geometry();
        EXPECT_TRUE(back) << side << ": " << a.width << "x" << a.height;
        EXPECT_LE(a.width, 1280) << side;
        EXPECT_LE(a.height, 720) << side;
        std::this_thread::sleep_for(1s);  // and draws at that size
        ASSERT_TRUE(g.alive()) << "the game died after a resize to " << side << ", " << g.death();
    }
    // A storm of resizes, past the cap and back, some landing between the
    // game's check of the size and its first draw of a frame.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a dead game's window is reported below
    for (int n = 0; n < 200; ++n) {
        XResizeWindow(g.display, g.window, 32768, 32768);
        XSync(g.display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(n % 13));
        XResizeWindow(g.display, g.window, 640, 360);
        XSync(g.display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(n % 7));
        ASSERT_TRUE(g.alive()) << "the game died in a storm of resizes, at " << n << ", " << g.death();
    }
    const std::optional<Outcome> outcome = g.quit();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    const std::string settings = slurp(g.dir.path() / "desktop-settings.txt");
    EXPECT_NE(settings.find("window_width = "), std::string::npos) << settings;
    EXPECT_EQ(settings.find("window_width = 32768"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("window_width = 1400"), std::string::npos) << settings;
}

TEST(DesktopWindowSize, FullScreenWithoutAWindowManagerFillsTheScreenAndComesBack) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    GameOnX g(*xvfb);
    ASSERT_GT(g.pid, 0) << "the game did not start";
    ASSERT_NE(g.display, nullptr);
    ASSERT_NE(g.window, 0u) << "no game window";
    auto placed = [](int x, int y, int w, int h) {
        return
            [=](const XWindowAttributes& a) { return a.x == x && a.y == y && a.width == w && a.height == h; };
    };
    for (int round = 0; round < 2; ++round) {
        g.press(XK_F11);
        EXPECT_TRUE(g.wait_for(placed(0, 0, 1280, 720), 20s))
            << "full screen, round " << round << ": " << g.geometry().width << "x" << g.geometry().height;
        g.press(XK_F11);
        EXPECT_TRUE(g.wait_for(placed(320, 180, 640, 360), 20s))
            << "windowed, round " << round << ": " << g.geometry().width << "x" << g.geometry().height
            << " at " << g.geometry().x << "," << g.geometry().y;
    }
    ASSERT_TRUE(g.alive()) << g.death();
    const std::optional<Outcome> outcome = g.quit();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    const std::string settings = slurp(g.dir.path() / "desktop-settings.txt");
    EXPECT_NE(settings.find("window_width = 640\nwindow_height = 360\nfullscreen = 0"), std::string::npos)
        << settings;
}

}  // namespace
}  // namespace desktop_test
