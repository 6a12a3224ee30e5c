#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/options.h"
#include "app/desktop/window.h"

namespace sim {
class Console;
}
namespace bl {
class DrivingInput;
class Engine;
}  // namespace bl

namespace desktop {

/// Whether there is a display to open a window on; else `why` says what is missing.
bool display_available(std::string& why);

/// What the screenshot and benchmark modes draw into: a window at the asked
/// size without vsync, on SDL's off-screen driver when there is no display.
struct CheckWindow {
    SdlSession sdl;
    std::unique_ptr<Window> window;
    WindowSpec spec;
    bool offscreen = false;
};

/// Opens the mode's scenario (if one is given) and its window; on failure
/// prints one line and returns the exit status (2 for an unreadable
/// scenario, 1 for no window), else 0.
int open_check(const Options& o, bool hidden, std::ifstream& script, CheckWindow& out);

class FrontEnd;

/// The console lines of a check that go through the window: `key` (the
/// window's own key handling), `window frames N` (frames as the window plays
/// them: input, step, picture), and the queries `rects`, `rect banner|area|@NAME`
/// (`@Toast` the window's toast), `window toast`, `focus`, `help` and
/// `driving buttons`.
void add_window_lines(sim::Console& console, FrontEnd& front, const WindowSpec& spec);
/// `tap @NAME` and `hold @NAME FRAMES`: presses through the window's pointer,
/// where the button is drawn, as a player's.
void add_pointer_lines(sim::Console& console, FrontEnd& front, const WindowSpec& spec);

int run_play(const Options& o);
int run_screenshot(const Options& o);
/// `entered`: when desktop_main began, for the time to a ready menu.
int run_bench(const Options& o, std::chrono::steady_clock::time_point entered);

/// The `q` quantile (0..1) of `v`, 0 when empty.
double percentile(std::vector<double> v, double q);
/// "WHAT: median … ms (… fps), 99th percentile … ms (… fps), longest … ms" of frame times in seconds.
std::string frame_times_line(const char* what, const std::vector<double>& times);
/// The console's autopilot, driving the player car of the level the keys
/// chose; empty outside a level.
std::function<void(bl::DrivingInput&)> make_pilot(bl::Engine& e);

/// The scenario of the benchmark when none is given: the first GT level with
/// the first car, up to the end of the countdown.
extern const char* const kBenchScript;

}  // namespace desktop
