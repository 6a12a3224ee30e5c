#include "app/desktop/desktop.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <system_error>

#include "app/core/app.h"
#include "app/core/data_folder.h"
#include "app/core/printable.h"
#include "app/core/replay_files.h"
#include "app/desktop/frame_pacer.h"
#include "app/desktop/front_end.h"
#include "app/desktop/modes.h"
#include "app/desktop/settings.h"
#include "app/desktop/window.h"
#include "platform/io/stop_signals.h"
#include "scenes/course_file.h"
#include "scenes/level_courses.h"

namespace desktop {

namespace {
// One line on standard error: paths and library messages can hold anything.
void say(std::string_view line) { std::cerr << "brisklane: " << app::printable(line, 4096, 4096) << "\n"; }
}  // namespace

bool display_available(std::string& why) {
    // A variable that is set but empty counts as unset.
    auto set = [](const char* v) {
        const char* e = std::getenv(v);
        return e && *e;
    };
    if (set("SDL_VIDEODRIVER")) return true;  // the player chose a driver; SDL reports on it
    if (set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    why = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}

int run_play(const Options& o) {
    std::string why;
    // What the game will play comes first: a bad file or a broken
    // installation is said before any window opens.
    std::optional<scenes::CourseData> course;
    if (!o.course.empty()) {
        scenes::CourseRead r = scenes::read_course_file(o.course);
        if (!r.course) {
            std::cerr << r.error << "\n";
            return 2;
        }
        course = std::move(r.course);
    }
    auto shipped = app::load_shipped_courses(why);
    if (!shipped) {
        say("cannot start: " + why);
        return 1;
    }
    std::filesystem::path data = o.data_dir.empty() ? app::default_data_dir() : o.data_dir;
    std::optional<app::ReplayLoad> replay;
    if (!o.replay.empty()) {
        replay = app::load_replay(o.replay, *shipped, course ? &*course : nullptr, data / "replays");
        if (!replay->replay) {
            std::cerr << replay->error << "\n";
            return 2;
        }
    }
    if (!display_available(why)) {
        std::cerr << "brisklane: " << why << "; to run the game headless use 'brisklane sim'\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    const std::filesystem::path settings_path = data / settings_file_name;
    LoadedSettings loaded = load_settings(settings_path);
    if (!loaded.problem.empty()) say(loaded.problem);
    Settings settings = loaded.settings;
    const Settings as_read = settings;

    SdlSession sdl;
    if (!sdl.start(why)) {
        std::cerr << "brisklane: cannot open a window (" << why
                  << "); to run the game headless use 'brisklane sim'\n";
        return 1;
    }
    if (const char* drv = SDL_GetCurrentVideoDriver();
        drv && (std::string(drv) == "offscreen" || std::string(drv) == "dummy") &&
        !std::getenv("SDL_VIDEODRIVER")) {
        std::cerr
            << "brisklane: no display to open a window on; to run the game headless use 'brisklane sim'\n";
        return 1;
    }
    WindowSpec spec;
    spec.width = o.width.value_or(settings.window_width);
    spec.height = o.height.value_or(settings.window_height);
    spec.fullscreen = o.width ? false : settings.fullscreen;
    spec.fit_screen = true;
    auto window = Window::open(spec, why);
    if (!window) {
        std::cerr << "brisklane: " << why << "\n";
        return 1;
    }
    app::AppOptions ao;
    // Watching a replay touches nothing of the player's: a store of its own.
    if (!replay) ao.data_dir = data;
    ao.seed = std::random_device{}();
    ao.interactive = true;
    ao.frames_durable = false;
    ao.courses = shipped;
    app::App app(ao);
    for (const auto& n : app.notes()) say(n);
    auto front = FrontEnd::create(app, *window, settings, FrontEnd::Config{}, why);
    if (!front) {
        std::cerr << "brisklane: cannot draw: " << why << "\n";
        return 1;
    }
    for (const auto& n : front->notes()) say(n);
    if (replay) {
        app.watch_replay(*replay->replay, replay->course ? &*replay->course : nullptr);
        app.start(scenes::kLevelScene);
    } else if (course) {
        // Straight into the course with the chosen car; the garage leads to the menu as ever.
        app.play_course(std::move(*course));
        app.start(scenes::kLevelScene);
    } else {
        app.start("MainMenu");
    }

    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    // The game runs in frames of one physics step, whatever the display's
    // rate, so that a run plays as it would headless (docs/determinism.md).
    FramePacer pacer;
    // A hang-up (the terminal closed), an interrupt or a termination caught
    // since main began ends the game as a quit does, saving what it saves.
    while (!front->quit() && bl::stop_signal() == 0) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) front->handle(e);
        if (front->quit()) break;
        Uint64 now = SDL_GetPerformanceCounter();
        double dt = static_cast<double>(now - last) / freq;
        last = now;
        for (int n = pacer.frames_for(dt); n > 0 && !front->quit(); --n) front->step(FramePacer::kGameFrame);
        if (front->quit()) break;
        if (SDL_GetWindowFlags(window->sdl()) & SDL_WINDOW_MINIMIZED) {
            SDL_Delay(16);  // nothing to draw; do not spin
            continue;
        }
        if (!window->fits()) {
            SDL_Delay(16);  // sized back; nothing is drawn until it fits
            continue;
        }
        int w = 0, h = 0;
        window->drawable_size(w, h);
        front->render(w, h);
        window->swap();
    }
    app.shutdown();
    // A file that could not be read is the player's still: never written over.
    if (!replay && !loaded.left_alone &&
        (!(settings == as_read) || !std::filesystem::exists(settings_path, ec))) {
        if (!save_settings(settings_path, settings, why)) say("settings not saved: " + why);
    }
    if (!replay && loaded.left_alone && !(settings == as_read))
        say("settings not saved: " + settings_path.string() +
            " could not be read at start and is left as it is");
    return 0;
}

int desktop_main(const std::vector<std::string>& args) {
    const auto entered = std::chrono::steady_clock::now();
    ParsedOptions p = parse_options(args);
    if (!p.error.empty()) {
        std::cerr << "brisklane: " << p.error << "\n";
        return 2;
    }
    // Only playing looks for a signal to stop; the tools end by default, as
    // SDL's own handlers then make them.
    if (p.options.mode != Options::Mode::play) bl::release_stop_signals();
    try {
        switch (p.options.mode) {
            case Options::Mode::help: print_usage(std::cout); return 0;
            case Options::Mode::version: std::cout << "brisklane " << BRISKLANE_VERSION << "\n"; return 0;
            case Options::Mode::screenshot: return run_screenshot(p.options);
            case Options::Mode::bench: return run_bench(p.options, entered);
            case Options::Mode::play: break;
        }
        return run_play(p.options);
    } catch (const app::StartError& e) {
        say(std::string("cannot start: ") + e.what());
        return 1;
    }
}

}  // namespace desktop
