// `brisklane --bench-frames N [--script SCENARIO]`: the frame-time benchmark.
// Launches as the game does, times the way to the first picture of a ready
// menu, runs the scenario (by default: into the first level, past the
// countdown), then times N frames of play with the autopilot driving, and
// prints the median and 99th-percentile frame times and the peak memory.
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
#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

const char* const kBenchScript =
    "pref CarID 0\n"
    "pref GTMODE 1\n"
    "pref MRMODE 0\n"
    "pref CurrentGTLevel 0\n"
    "load GamePlay\n"
    "await get GameManager.Starttime == true 20\n";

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

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

/// The console's autopilot, driving the player car of the level the keys chose.
std::function<void(bl::DrivingInput&)> make_pilot(bl::Engine& e) {
    if (!e.service<bl::PhysicsWorld>() || e.scene_name() != "GamePlay") return {};
    bl::SceneObject* car = e.find_with_tag("Player");
    auto* vc = car ? car->get_component<bl::VehicleController>() : nullptr;
    if (!vc) return {};
    auto pilot = std::make_shared<bl::Autopilot>(sim::level_autopilot(e, sim::level_path(e), *vc));
    return [pilot, &e](bl::DrivingInput& in) {
        bl::SceneObject* player = e.find_with_tag("Player");
        auto* controller = player ? player->get_component<bl::VehicleController>() : nullptr;
        if (!controller) {
            in.clear();
            return;
        }
        pilot->update(sim::drive_state_of(*player, *controller),
                      e.delta_time() > 0 ? e.delta_time() : 1.0f / 60, in);
    };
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
        std::chrono::duration<double>(std::chrono::steady_clock::now() - entered).count();
    const std::optional<double> menu_from_launch = since_process_start();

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
            front->set_pilot(std::move(pilot));
            driving = "the autopilot driving";
            return;
        }
        front->hold_accelerator(level);
    };
    take_the_wheel();

    auto cpu_seconds = [] {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    std::vector<double> times, t_step, t_render, t_swap;
    for (auto* v : {&times, &t_step, &t_render, &t_swap})
        v->reserve(static_cast<std::size_t>(o.bench_frames));
    long other_frames = 0, idle = 0, restarts = 0;
    double cpu_counted = 0;
    auto last = std::chrono::steady_clock::now();
    double dt = 1.0 / 60;
    const long budget = o.bench_frames * 4 + 2000;
    for (long i = 0; static_cast<long>(times.size()) < o.bench_frames && i < budget && !front->quit(); ++i) {
        const double cpu_start = cpu_seconds();
        present(dt);
        auto now = std::chrono::steady_clock::now();
        double t = std::chrono::duration<double>(now - last).count();
        last = now;
        dt = std::min(t, 0.1);
        if (!level || engine.find("Controlls")) {
            times.push_back(t);
            t_step.push_back(last_parts.step);
            t_render.push_back(last_parts.render);
            t_swap.push_back(last_parts.swap);
            cpu_counted += cpu_seconds() - cpu_start;
            idle = 0;
            continue;
        }
        ++other_frames;
        if (++idle < 240) continue;
        std::istringstream again("load GamePlay\nawait get GameManager.Starttime == true 20\n");
        if (console.run(again) != 0) break;
        take_the_wheel();
        ++restarts;
        idle = 0;
        last = std::chrono::steady_clock::now();
    }
    const double cpu_per_frame = times.empty() ? 0 : cpu_counted / static_cast<double>(times.size());
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double peak_mib = static_cast<double>(ru.ru_maxrss) / 1024.0;
    const double med = percentile(times, 0.5) * 1000, p99 = percentile(times, 0.99) * 1000;
    auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
    std::printf("brisklane bench: %dx%d%s, %s\n", spec.width, spec.height, offscreen ? " (off screen)" : "",
                window->renderer_name().c_str());
    std::printf(
        "frames: %zu in scene %s with %s (%ld frames of finish screens and %ld restarts left out); %zu "
        "shapes, %d draws in the last\n",
        times.size(), engine.scene_name().c_str(), driving.c_str(), other_frames, restarts,
        front->render_stats().instances, front->render_stats().draw_calls);
    std::printf(
        "frame time: median %.2f ms (%.0f fps), 99th percentile %.2f ms (%.0f fps); goals 60 and 30 fps: "
        "%s\n",
        med, med > 0 ? 1000 / med : 0, p99, p99 > 0 ? 1000 / p99 : 0,
        verdict(med <= 1000.0 / 60 && p99 <= 1000.0 / 30));
    if (menu_from_launch)
        std::printf("menu ready: %.0f ms after launch (%.0f ms after main); goal 300 ms: %s\n",
                    *menu_from_launch * 1000, menu_from_main * 1000, verdict(*menu_from_launch <= 0.3));
    else
        std::printf("menu ready: %.0f ms after main; goal 300 ms: %s\n", menu_from_main * 1000,
                    verdict(menu_from_main <= 0.3));
    std::printf("median parts: engine frame %.2f ms, picture %.2f ms, swap (the rasteriser's work) %.2f ms\n",
                percentile(t_step, 0.5) * 1000, percentile(t_render, 0.5) * 1000,
                percentile(t_swap, 0.5) * 1000);
    std::printf("processor time: %.2f ms a frame, over all threads\n", cpu_per_frame * 1000);
    std::printf("peak memory: %.1f MiB; goal 100 MiB: %s\n", peak_mib, verdict(peak_mib < 100));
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
    std::fflush(stdout);
    console.app().shutdown();
    return 0;
}

}  // namespace desktop
