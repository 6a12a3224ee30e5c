// The game in a web page. The browser calls `frame` once per display frame
// (requestAnimationFrame); each one takes the page's input, plays the game in
// frames of one physics step, as the desktop window does, and draws. The
// page's address says what it runs:
//   index.html                         the game
//   index.html?data=NAME               the game with a store of its own
//   index.html?scenario=FILE           a scenario through the page's window
//   index.html?bench=N[&quality=Q]     the frame-time benchmark
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/core/data_folder.h"
#include "app/desktop/frame_pacer.h"
#include "app/desktop/front_end.h"
#include "app/desktop/gl_objects.h"
#include "app/desktop/modes.h"
#include "app/desktop/probes.h"
#include "app/desktop/settings.h"
#include "app/desktop/window.h"
#include "app/sim/console.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"

namespace {

// clang-format off
EM_JS(char*, page_param, (const char* name), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// The canvas's size in pixels as the page lays it out: its CSS size at the
// screen's density, at most two pixels a unit (a phone's three would triple
// the rasteriser's work for little to see).
EM_JS(void, page_canvas_size, (int* w, int* h), {
    var c = Module["canvas"];
    var r = Math.min(window.devicePixelRatio || 1, 2);
    HEAP32[w >> 2] = Math.max(1, Math.round(c.clientWidth * r));
    HEAP32[h >> 2] = Math.max(1, Math.round(c.clientHeight * r));
});
EM_JS(int, page_tilt, (float* out), {
    var t = Module["blTilt"];
    if (typeof t !== "number") return 0;
    HEAPF32[out >> 2] = t;
    return 1;
});
EM_JS(void, page_title, (const char* text), { document.title = UTF8ToString(text); });
EM_JS(void, page_ended, (const char* text), { Module["blEnded"](UTF8ToString(text)); });
EM_JS(void, page_ready, (), { if (Module["blReady"]) Module["blReady"](); });
EM_JS(char*, page_scenario_text, (), {
    var s = Module["blScenario"];
    if (typeof s !== "string") return 0;
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// clang-format on

std::optional<std::string> param(const char* name) {
    char* p = page_param(name);
    if (!p) return std::nullopt;
    std::string v(p);
    std::free(p);
    return v;
}

// Where the page's own data lies in its file system: the store's files
// (replays) are kept in the browser under this folder.
constexpr const char* kPageData = "/data";

enum class Mode { play, scenario, bench };

struct Page {
    Mode mode = Mode::play;
    desktop::SdlSession sdl;
    std::unique_ptr<desktop::Window> window;
    desktop::Settings settings;
    std::unique_ptr<app::App> app;
    std::unique_ptr<sim::Console> console;
    std::unique_ptr<desktop::FrontEnd> front;
    desktop::WindowSpec spec;
    desktop::FramePacer pacer;
    double last = 0;
    bool ready = false;
    bool ended = false;

    // The scenario, run in the page's first frame.
    std::string scenario_name;
    bool scenario_run = false;

    // The benchmark, one state a frame.
    long bench_frames = 0;
    std::vector<bool> bench_qualities;
    std::size_t bench_quality = 0;
    enum class BenchStage { bare, level, done } bench_stage = BenchStage::bare;
    std::vector<double> times;
    double bench_last = 0;
    double bare_median = 0;
    long bench_skipped = 0;
    bool bench_started = false;
    bool bench_drove = false;  // since the level last started
    long bench_idle = 0;       // frames since the drive ended
    std::ostringstream bench_console;

    app::App& game() { return console ? console->app() : *app; }
};

double now_seconds() { return emscripten_get_now() / 1000.0; }

// The window follows the canvas, which follows the browser's window and the
// device's orientation.
void follow_canvas(Page& p) {
    int w = 0, h = 0;
    page_canvas_size(&w, &h);
    w = std::min(w, p.window->size_cap());
    h = std::min(h, p.window->size_cap());
    int cw = 0, ch = 0;
    p.window->drawable_size(cw, ch);
    if (w != cw || h != ch) SDL_SetWindowSize(p.window->sdl(), w, h);
    p.spec.width = w;
    p.spec.height = h;
}

void end_page(Page& p, const std::string& why) {
    p.ended = true;
    emscripten_cancel_main_loop();
    p.game().shutdown();
    page_ended(why.c_str());
}

void draw(Page& p) {
    int w = 0, h = 0;
    p.window->drawable_size(w, h);
    p.front->render(w, h);
}

void play_frame(Page& p) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) p.front->handle(e);
    float tilt = 0;
    if (page_tilt(&tilt)) p.front->set_device_tilt(tilt);
    const double now = now_seconds();
    const double dt = now - p.last;
    p.last = now;
    for (int n = p.pacer.frames_for(dt); n > 0 && !p.front->quit(); --n)
        p.front->step(desktop::FramePacer::kGameFrame);
    if (p.front->quit()) {
        end_page(p, "You have left Brisklane. Reload the page to play again.");
        return;
    }
    draw(p);
    if (!p.ready) {
        p.ready = true;
        page_ready();
    }
}

void run_scenario(Page& p) {
    p.scenario_run = true;
    char* text = page_scenario_text();
    int status = 2;
    if (!text) {
        std::cerr << "brisklane: cannot read " << p.scenario_name << ": the page could not fetch it\n";
    } else {
        std::istringstream in(text);
        std::free(text);
        status = p.console->run(in, p.scenario_name);
    }
    std::cout.flush();
    std::cerr.flush();
    const std::string title = "brisklane: exit " + std::to_string(status);
    page_title(title.c_str());
    p.last = now_seconds();
}

void bench_line(const std::string& line) {
    std::cout << line << "\n";
    std::cout.flush();
}

bool bench_restart(Page& p) {
    std::istringstream again("load GamePlay\nawait scene == GamePlay 20\n");
    if (p.console->run(again) != 0) return false;
    bl::Engine& engine = p.console->app().engine();
    if (auto pilot = desktop::make_pilot(engine)) p.front->probes().set_pilot(std::move(pilot));
    else p.front->probes().hold_accelerator(true);
    return true;
}

void bench_report(Page& p) {
    const bool high = p.bench_qualities[p.bench_quality];
    bl::Engine& engine = p.console->app().engine();
    const auto& stats = p.front->render_stats();
    char head[256];
    std::snprintf(head, sizeof head,
                  "%s quality: %zu frames in scene %s with the autopilot driving (%ld frames left out); "
                  "%zu shapes, %d draws in the last; the world drawn at %dx%d",
                  high ? "HIGH" : "LOW", p.times.size(), engine.scene_name().c_str(), p.bench_skipped,
                  stats.instances, stats.draw_calls, stats.world_width, stats.world_height);
    bench_line("");
    bench_line(head);
    bench_line(desktop::frame_times_line("frame time", p.times));
    const double med = desktop::percentile(p.times, 0.5);
    char over[160];
    std::snprintf(over, sizeof over, "over the bare canvas: %.2f ms a frame (%.1fx its median)",
                  (med - p.bare_median) * 1000, p.bare_median > 0 ? med / p.bare_median : 0);
    bench_line(over);
}

void bench_frame(Page& p) {
    SDL_Event e;
    const double now = now_seconds();
    const double frame = now - p.bench_last;
    p.bench_last = now;
    switch (p.bench_stage) {
        case Page::BenchStage::bare: {
            while (SDL_PollEvent(&e)) {}
            if (p.bench_started) p.times.push_back(frame);
            p.bench_started = true;
            int w = 0, h = 0;
            p.window->drawable_size(w, h);
            glViewport(0, 0, w, h);
            glClearColor(0.2f, 0.3f, 0.4f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The browser draws in a process of its own: a frame is timed to the end of its drawing.
            glFinish();
            if (static_cast<long>(p.times.size()) < p.bench_frames) return;
            bench_line(desktop::frame_times_line("bare canvas (cleared and shown only)", p.times));
            p.bare_median = desktop::percentile(p.times, 0.5);
            p.times.clear();
            std::istringstream start(std::string("start\n") + desktop::kBenchScript);
            if (p.console->run(start) != 0) {
                bench_line("brisklane: the first level did not start");
                p.bench_stage = Page::BenchStage::done;
                page_title("brisklane: exit 1");
                return;
            }
            p.bench_stage = Page::BenchStage::level;
            p.front->probes().choose_quality(p.bench_qualities[0]);
            bench_restart(p);
            p.bench_started = false;
            p.bench_skipped = 0;
            return;
        }
        case Page::BenchStage::level: {
            while (SDL_PollEvent(&e)) p.front->handle(e);
            bl::Engine& engine = p.console->app().engine();
            if (engine.suspended())
                if (auto* net = engine.service<bl::ads::AdNetwork>()) net->close();
            // Only the frames in which the car may be driven count, as on the
            // desktop; once a drive ends (the finish, a failure), the level
            // starts again after a moment of its closing screens.
            const bool driving = engine.find("Controlls") != nullptr;
            if (p.bench_started && driving) {
                p.times.push_back(frame);
                p.bench_drove = true;
                p.bench_idle = 0;
            } else {
                ++p.bench_skipped;
            }
            p.bench_started = true;
            p.front->step(std::min(frame, 0.1));
            draw(p);
            glFinish();
            if (!driving && p.bench_drove && ++p.bench_idle >= 240) {
                bench_restart(p);
                p.bench_drove = false;
                p.bench_idle = 0;
            }
            if (static_cast<long>(p.times.size()) < p.bench_frames) return;
            bench_report(p);
            p.times.clear();
            if (++p.bench_quality < p.bench_qualities.size()) {
                p.front->probes().choose_quality(p.bench_qualities[p.bench_quality]);
                bench_restart(p);
                p.bench_started = false;
                p.bench_skipped = 0;
                return;
            }
            p.bench_stage = Page::BenchStage::done;
            page_title("brisklane: exit 0");
            return;
        }
        case Page::BenchStage::done: draw(p); return;
    }
}

void frame(void* arg) {
    Page& p = *static_cast<Page*>(arg);
    if (p.ended) return;
    follow_canvas(p);
    switch (p.mode) {
        case Mode::play: play_frame(p); return;
        case Mode::scenario:
            if (!p.scenario_run) {
                run_scenario(p);
                draw(p);
                return;
            }
            play_frame(p);  // the game goes on, with the scenario's app
            return;
        case Mode::bench: bench_frame(p); return;
    }
}

int start(Page& p) {
    std::string why;
    if (!p.sdl.start(why)) {
        std::cerr << "brisklane: cannot start the video system (" << why << ")\n";
        return 1;
    }
    p.window = desktop::Window::open(p.spec, why);
    if (!p.window) {
        std::cerr << "brisklane: " << why << "\n";
        return 1;
    }
    follow_canvas(p);
    desktop::FrontEnd::Config config;
    config.opener = std::string(desktop::UrlOpener::kBrowserTab);
    if (p.mode == Mode::play) {
        auto shipped = app::load_shipped_courses(why);
        if (!shipped) {
            std::cerr << "brisklane: cannot start: " << why << "\n";
            return 1;
        }
        app::AppOptions ao;
        ao.data_dir = kPageData;
        ao.seed = std::random_device{}();
        ao.interactive = true;
        ao.frames_durable = false;
        ao.courses = shipped;
        p.app = std::make_unique<app::App>(ao);
        for (const auto& n : p.app->notes()) std::cerr << "brisklane: " << n << "\n";
    } else {
        // A scenario's store is a fresh one, unless the page names one with ?data=.
        app::AppOptions ao;
        if (param("data")) ao.data_dir = kPageData;
        // The benchmark's own lines drive it; only its figures are printed.
        std::ostream& out = p.mode == Mode::bench ? p.bench_console : std::cout;
        p.console = std::make_unique<sim::Console>(ao, out, std::cerr);
        config.audio = false;
        config.opener = "brisklane-check-opens-no-links";
    }
    p.front = desktop::FrontEnd::create(p.game(), *p.window, p.settings, config, why);
    if (!p.front) {
        std::cerr << "brisklane: cannot draw: " << why << "\n";
        return 1;
    }
    for (const auto& n : p.front->notes()) std::cerr << "brisklane: " << n << "\n";
    if (p.mode == Mode::play) p.app->start("MainMenu");
    if (p.console) {
        desktop::add_pointer_lines(*p.console, *p.front, p.spec);
        desktop::add_window_lines(*p.console, *p.front, p.spec);
    }
    if (auto q = param("quality"); q && (*q == "low" || *q == "high")) {
        p.front->probes().choose_quality(*q == "high");
        p.bench_qualities = {*q == "high"};
    } else {
        p.bench_qualities = {true, false};
    }
    p.last = p.bench_last = now_seconds();
    return 0;
}

// The page lives as long as the tab: nothing here is ever destroyed.
Page& the_page() {
    static Page page;
    return page;
}

}  // namespace

/// More console lines once a scenario has run, from the page's script (a
/// check asks the game how things stand after driving it through the page's
/// own input); the console's exit status of these lines.
extern "C" EMSCRIPTEN_KEEPALIVE int page_console(const char* lines) {
    Page& p = the_page();
    if (!p.console || !p.scenario_run) return 2;
    std::istringstream in(lines);
    const int status = p.console->run(in, "the page");
    std::cout.flush();
    std::cerr.flush();
    return status;
}

int main() {
    Page& page = the_page();
    if (auto n = param("bench")) {
        page.mode = Mode::bench;
        page.bench_frames = std::strtol(n->c_str(), nullptr, 10);
        if (page.bench_frames < 1 || page.bench_frames > 100000) {
            std::cerr << "brisklane: bench needs a number of frames from 1 to 100000\n";
            page_title("brisklane: exit 2");
            return 2;
        }
    } else if (auto s = param("scenario")) {
        page.mode = Mode::scenario;
        page.scenario_name = *s;
    }
    if (int status = start(page); status != 0) {
        const std::string title = "brisklane: exit " + std::to_string(status);
        page_title(title.c_str());
        page_ended("Brisklane cannot start in this browser; the console says why.");
        return status;
    }
    emscripten_set_main_loop_arg(frame, &page, 0, false);
    return 0;
}
