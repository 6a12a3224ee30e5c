// `brisklane --bench-frames N [--script SCENARIO] [--quality low|high] [--bare]`:
// the frame-time benchmark. Times N frames of the bare window (cleared and
// shown, the driver's own cost), then launches as the game does, times the way
// to the first picture of a ready menu, runs the scenario (by default: into
// the first level), and for each quality times N frames of play with the
// autopilot driving, from the level's countdown on: the median, 99th
// percentile and longest frame, the cost over the bare window, and the peak
// memory above the bare window's.
#include <SDL.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "app/desktop/front_end.h"
#include "app/desktop/modes.h"
#include "app/desktop/window.h"
#include "app/sim/console.h"
#include "app/sim/level_autopilot.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

namespace {

/// Resident kilobytes by where they come from: a software renderer maps a
/// compiler's worth of code (LLVM) that is the driver's, not the game's.
struct ResidentParts {
    double driver = 0, files = 0, own = 0;
};
std::optional<ResidentParts> resident_parts() {
    std::ifstream smaps("/proc/self/smaps");
    if (!smaps) return std::nullopt;
    ResidentParts r;
    std::string line, path;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            // "start-end perms offset dev inode [path]": the path, if any, is the sixth field.
            std::istringstream f(line);
            std::string skip;
            path.clear();
            for (int i = 0; i < 5; ++i) f >> skip;
            f >> path;
            continue;
        }
        if (line.rfind("Rss:", 0) != 0) continue;
        const double kib = std::strtod(line.c_str() + 4, nullptr);
        const bool file = !path.empty() && path[0] == '/';
        if (file && (path.find("libLLVM") != std::string::npos || path.find("/dri/") != std::string::npos))
            r.driver += kib;
        else if (file && path.rfind("/SYSV", 0) != 0) r.files += kib;
        else r.own += kib;
    }
    return r;
}

/// Seconds since the process started (from the kernel's start time, to a clock tick).
std::optional<double> since_process_start() {
    std::ifstream stat("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    // Fields after the name start at 3 (state); the start time is field 22.
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) {
            const double ticks = std::strtod(field.c_str(), nullptr);
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
                   ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    return std::nullopt;
}

}  // namespace

namespace {

/// The figures of one run of timed frames.
struct Timed {
    std::vector<double> times, step, render, swap;
    double cpu = 0;
    double longest_after_start = 0;  // seconds: any frame from the countdown on
    long other_frames = 0, restarts = 0;
    void reserve(long n) {
        for (auto* v : {&times, &step, &render, &swap}) v->reserve(static_cast<std::size_t>(n));
    }
};

double cpu_seconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

double peak_mib() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void print_times(const char* what, const Timed& t) {
    std::printf("%s\n", frame_times_line(what, t.times).c_str());
}

/// The bare window: cleared and shown, nothing else; the driver's own cost.
Timed bare_frames(Window& window, long n) {
    Timed t;
    t.reserve(n);
    auto last = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
        const double c0 = cpu_seconds();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        int w = 0, h = 0;
        window.drawable_size(w, h);
        glViewport(0, 0, w, h);
        glClearColor(0.2f, 0.3f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.swap();
        const auto now = std::chrono::steady_clock::now();
        t.times.push_back(std::chrono::duration<double>(now - last).count());
        last = now;
        t.cpu += cpu_seconds() - c0;
    }
    return t;
}

}  // namespace

int run_bench(const Options& o, std::chrono::steady_clock::time_point entered) {
    std::string why;
    std::ifstream script;
    CheckWindow check;
    if (int status = open_check(o, false, script, check)) return status;
    const WindowSpec& spec = check.spec;
    const bool offscreen = check.offscreen;
    Window* window = check.window.get();
    std::printf("brisklane bench: %dx%d%s, %s\n", spec.width, spec.height, offscreen ? " (off screen)" : "",
                window->renderer_name().c_str());

    // The bare window first, so that its peak is the driver's and the window's alone.
    const auto bare_start = std::chrono::steady_clock::now();
    const std::optional<double> launch_to_bare = since_process_start();
    const Timed bare = bare_frames(*window, o.bare ? o.bench_frames : std::min<long>(o.bench_frames, 600));
    const double bare_peak = peak_mib();
    const double bare_med = percentile(bare.times, 0.5);
    print_times("bare window (cleared and shown only)", bare);
    std::printf("bare window peak memory: %.1f MiB\n", bare_peak);
    if (o.bare) {
        std::fflush(stdout);
        return 0;
    }
    const double bare_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - bare_start).count();

    app::AppOptions ao;
    ao.data_dir = o.data_dir;
    std::ostringstream console_out;
    sim::Console console(ao, console_out, std::cerr);
    if (!o.script.empty()) console.set_base_folder(o.script.parent_path());
    Settings settings;
    FrontEnd::Config config;
    config.opener = "brisklane-check-opens-no-links";  // a benchmark opens no links
    auto front = FrontEnd::create(console.app(), *window, settings, config, why);
    if (!front) {
        std::cerr << "brisklane: cannot draw: " << why << "\n";
        return 1;
    }
    // Where a frame's time goes: the engine's frame (game, physics, sound),
    // building the picture, and the swap (where the rasteriser does its work).
    struct Parts {
        double step = 0, render = 0, swap = 0;
    };
    Parts last_parts;
    auto present = [&](double dt) {
        using clock = std::chrono::steady_clock;
        SDL_Event e;
        while (SDL_PollEvent(&e)) front->handle(e);
        auto a = clock::now();
        front->step(dt);
        auto b = clock::now();
        int w = 0, h = 0;
        window->drawable_size(w, h);
        front->render(w, h);
        auto c = clock::now();
        window->swap();
        auto d = clock::now();
        last_parts = {std::chrono::duration<double>(b - a).count(),
                      std::chrono::duration<double>(c - b).count(),
                      std::chrono::duration<double>(d - c).count()};
    };

    // The menu: started as the game starts it, then its first picture.
    std::istringstream start("start\n");
    if (console.run(start) != 0) {
        std::cerr << "brisklane: the menu did not start\n";
        return 1;
    }
    present(1.0 / 60);
    glFinish();
    const double menu_from_main =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - entered).count() - bare_seconds;
    // From launch: to the bare window, then from its end to the menu's picture.
    const double menu_from_launch =
        launch_to_bare.value_or(-1) +
        std::chrono::duration<double>(std::chrono::steady_clock::now() - bare_start).count() - bare_seconds;

    std::istringstream fallback(kBenchScript);
    const int status = script.is_open() ? console.run(script, o.script.string()) : console.run(fallback);
    if (status != 0) {
        std::cerr << "brisklane: the scenario failed (status " << status << "):\n" << console_out.str();
        return status;
    }
    bl::Engine& engine = console.app().engine();
    // In a level, only the frames in which the car may be driven count (its
    // control panel is up); when a drive ends at the finish or in a failure,
    // the level is loaded again (the next one after a finish) and driven on.
    const bool level = engine.scene_name() == "GamePlay" && engine.find_any("Controlls");
    std::string driving = level ? "the accelerator held" : "no one driving";
    auto take_the_wheel = [&] {
        if (auto pilot = make_pilot(engine)) {
            front->probes().set_pilot(std::move(pilot));
            driving = "the autopilot driving";
            return;
        }
        front->probes().hold_accelerator(level);
    };
    auto restart = [&] {
        std::istringstream again("load GamePlay\nawait scene == GamePlay 20\n");
        if (console.run(again) != 0) return false;
        take_the_wheel();
        return true;
    };

    // Each quality in turn (both unless one was asked for), from a fresh start
    // of the level, its countdown drawn and watched for long frames.
    std::vector<bool> qualities;
    if (o.quality != Options::Quality::low) qualities.push_back(true);
    if (o.quality != Options::Quality::high) qualities.push_back(false);
    bool all_met = true;
    double game_peak = bare_peak;
    for (const bool high : qualities) {
        front->probes().choose_quality(high);
        if (level && !restart()) break;
        if (!level) take_the_wheel();
        Timed t;
        t.reserve(o.bench_frames);
        long idle = 0;
        bool started = !level;
        auto last = std::chrono::steady_clock::now();
        double dt = 1.0 / 60;
        // A run that never gets to drive (a level that cannot start) gives up in time.
        const auto give_up =
            std::chrono::steady_clock::now() + std::chrono::seconds(60 + o.bench_frames / 20);
        std::string longest_when = "none";
        while (static_cast<long>(t.times.size()) < o.bench_frames && !front->quit()) {
            if (std::chrono::steady_clock::now() > give_up) break;
            // The finish's and the failure's advertisements are closed as a player closes them.
            if (engine.suspended())
                if (auto* net = engine.service<bl::ads::AdNetwork>()) net->close();
            const double cpu_start = cpu_seconds();
            present(dt);
            auto now = std::chrono::steady_clock::now();
            double frame = std::chrono::duration<double>(now - last).count();
            last = now;
            dt = std::min(frame, 0.1);
            if (frame > t.longest_after_start) {
                t.longest_after_start = frame;
                longest_when = !started                   ? "in the countdown"
                               : engine.find("Controlls") ? "while driving"
                                                          : "after the drive";
            }
            if (!level || engine.find("Controlls")) {
                started = true;
                t.times.push_back(frame);
                t.step.push_back(last_parts.step);
                t.render.push_back(last_parts.render);
                t.swap.push_back(last_parts.swap);
                t.cpu += cpu_seconds() - cpu_start;
                idle = 0;
                continue;
            }
            ++t.other_frames;
            if (!started || ++idle < 240) continue;  // the countdown, then the finish or failure screens
            if (!restart()) break;
            ++t.restarts;
            idle = 0;
            started = false;
            last = std::chrono::steady_clock::now();
        }
        game_peak = std::max(game_peak, peak_mib());
        const double med = percentile(t.times, 0.5), p99 = percentile(t.times, 0.99);
        const bool big = spec.width * spec.height >= 1920 * 1080;
        // The goals: HIGH 60 fps median and 30 at the 99th percentile at 1080p,
        // 100 fps median at 720p; LOW 100 fps median at 1080p.
        const double goal_med = high && big ? 60 : 100, goal_p99 = high && big ? 30 : 0;
        const bool met = med > 0 && 1 / med >= goal_med && (goal_p99 == 0 || 1 / p99 >= goal_p99) &&
                         t.longest_after_start <= 0.05;
        all_met = all_met && met;
        std::printf(
            "\n%s quality: %zu frames in scene %s with %s (%ld frames of countdown, finish screens and %ld "
            "restarts left out); %zu shapes, %zu particles, %d draws in the last; the world drawn at %dx%d\n",
            high ? "HIGH" : "LOW", t.times.size(), engine.scene_name().c_str(), driving.c_str(),
            t.other_frames, t.restarts, front->render_stats().instances, front->render_stats().particles,
            front->render_stats().draw_calls, front->render_stats().world_width,
            front->render_stats().world_height);
        print_times("frame time", t);
        std::printf("over the bare window: %.2f ms a frame (%.1fx its median)\n", (med - bare_med) * 1000,
                    bare_med > 0 ? med / bare_med : 0);
        std::printf("longest frame from the countdown on: %.2f ms (%s); goal 50 ms\n",
                    t.longest_after_start * 1000, longest_when.c_str());
        std::printf("goals %.0f fps median%s, no frame over 50 ms: %s\n", goal_med,
                    goal_p99 > 0 ? " and 30 fps at the 99th percentile" : "", met ? "met" : "MISSED");
        std::printf(
            "median parts: engine frame %.2f ms, picture %.2f ms, swap (the rasteriser's work) %.2f ms\n",
            percentile(t.step, 0.5) * 1000, percentile(t.render, 0.5) * 1000, percentile(t.swap, 0.5) * 1000);
        std::printf("processor time: %.2f ms a frame, over all threads\n",
                    t.times.empty() ? 0 : t.cpu / static_cast<double>(t.times.size()) * 1000);
    }
    std::printf("\n");
    // Every goal counts in the last line, the start-up's and the memory's too.
    const bool menu_met = (launch_to_bare ? menu_from_launch : menu_from_main) <= 0.3;
    const bool memory_met = game_peak - bare_peak <= 43;
    all_met = all_met && menu_met && memory_met;
    if (launch_to_bare)
        std::printf("menu ready: %.0f ms after launch (%.0f ms after main); goal 300 ms: %s\n",
                    menu_from_launch * 1000, menu_from_main * 1000, menu_met ? "met" : "MISSED");
    else
        std::printf("menu ready: %.0f ms after main; goal 300 ms: %s\n", menu_from_main * 1000,
                    menu_met ? "met" : "MISSED");
    std::printf(
        "peak memory: %.1f MiB, %.1f MiB above the bare window's %.1f MiB; goal 43 MiB above it: %s\n",
        game_peak, game_peak - bare_peak, bare_peak, memory_met ? "met" : "MISSED");
    if (auto r = resident_parts())
        std::printf(
            "resident at the end: %.1f MiB: the graphics driver's code %.1f MiB, other libraries and the "
            "program %.1f MiB, the process's own memory %.1f MiB\n",
            (r->driver + r->files + r->own) / 1024.0, r->driver / 1024.0, r->files / 1024.0, r->own / 1024.0);
    {
        struct mallinfo2 mi = mallinfo2();
        std::printf("heap: arena %.1f MiB, mmapped %.1f MiB, in use %.1f MiB, free %.1f MiB\n",
                    static_cast<double>(mi.arena) / 1048576.0, static_cast<double>(mi.hblkhd) / 1048576.0,
                    static_cast<double>(mi.uordblks) / 1048576.0,
                    static_cast<double>(mi.fordblks) / 1048576.0);
    }
    std::printf("all goals: %s\n", all_met ? "met" : "MISSED");
    std::fflush(stdout);
    console.app().shutdown();
    return 0;
}

}  // namespace desktop
