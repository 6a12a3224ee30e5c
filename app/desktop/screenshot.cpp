// `brisklane --screenshot FILE --script SCENARIO`: runs the scenario through
// the console against the same app the renderer draws, then renders the last
// frame off screen and saves it as a PNG.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/desktop/front_end.h"
#include "app/desktop/modes.h"
#include "app/desktop/offscreen_target.h"
#include "app/desktop/window.h"
#include "app/sim/console.h"
#include "platform/image/image_decode.h"

namespace desktop {

int open_check(const Options& o, bool hidden, std::ifstream& script, CheckWindow& out) {
    if (!o.script.empty()) {
        std::string why;
        if (!sim::open_script(o.script, script, why)) {
            std::cerr << "brisklane: " << why << "\n";
            return 2;
        }
    }
    std::string why;
    // Without a display, SDL's off-screen driver still gives Mesa a context.
    if (!display_available(why)) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        out.offscreen = true;
    }
    if (!out.sdl.start(why)) {
        std::cerr << "brisklane: cannot start the video system (" << why << ")\n";
        return 1;
    }
    out.spec.width = o.width.value_or(1280);
    out.spec.height = o.height.value_or(720);
    out.spec.hidden = hidden;
    out.spec.vsync = false;  // time the work, not the display's refresh
    out.window = Window::open(out.spec, why);
    if (!out.window) {
        std::cerr << "brisklane: " << why << "\n";
        return 1;
    }
    // The picture is drawn off screen at this size: no larger than the context draws.
    const int cap = out.window->size_cap();
    if (out.spec.width > cap || out.spec.height > cap) {
        std::cerr << "brisklane: " << out.spec.width << "x" << out.spec.height
                  << " is larger than this driver draws; "
                  << "using at most " << cap << " per side\n";
        out.spec.width = std::min(out.spec.width, cap);
        out.spec.height = std::min(out.spec.height, cap);
    }
    return 0;
}

int run_screenshot(const Options& o) {
    std::string why;
    std::ifstream script;
    CheckWindow check;
    if (int status = open_check(o, true, script, check)) return status;
    const WindowSpec& spec = check.spec;
    auto target = OffscreenTarget::create(spec.width, spec.height, why);
    if (!target) {
        std::cerr << "brisklane: " << why << "\n";
        return 1;
    }

    app::AppOptions ao;
    ao.data_dir = o.data_dir;  // empty: a fresh temporary directory
    sim::Console console(ao, std::cout, std::cerr);
    // A check reads the settings only of a data directory it is pointed at.
    Settings settings;
    if (!o.data_dir.empty()) {
        LoadedSettings loaded = load_settings(o.data_dir / settings_file_name);
        if (!loaded.problem.empty()) std::cerr << "brisklane: " << loaded.problem << "\n";
        settings = loaded.settings;
    }
    FrontEnd::Config config;
    config.audio = false;
    config.open_links = false;
    auto front = FrontEnd::create(console.app(), *check.window, settings, config, why);
    if (!front) {
        std::cerr << "brisklane: cannot draw: " << why << "\n";
        return 1;
    }
    // Presses through the window's pointer, as a player's: the button must be
    // drawn, and whatever lies on top of it takes the press.
    target->bind();
    auto press = [&](sim::Console& c, const sim::Console::Args& a, long frames) {
        if (!a[0].text.starts_with("@")) sim::Console::fail("needs @NAME");
        const std::string name = a[0].text.substr(1);
        front->render(spec.width, spec.height);
        float x = 0, y = 0;
        if (!front->drawn_centre(name, x, y)) sim::Console::fail(name + " is not on screen");
        front->mouse_at(x, y, true);
        front->render(spec.width, spec.height);  // the press lands on what is drawn there
        for (long i = 0; i < frames; ++i) {
            front->step(c.frame_length());
            front->render(spec.width, spec.height);
        }
        front->mouse_at(x, y, false);
        front->render(spec.width, spec.height);
        front->step(c.frame_length());  // the click is delivered before this frame
    };
    console.add_command("tap", [&](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 1) sim::Console::fail("tap needs @NAME");
        press(c, a, 0);
    });
    console.add_command("hold", [&](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 2) sim::Console::fail("hold needs @NAME FRAMES");
        const long frames = sim::Console::parse_long(a[1]);
        if (frames < 1 || frames > 100000) sim::Console::fail("FRAMES must be 1 to 100000");
        press(c, a, frames);
    });
    std::istringstream fallback("start\nframes 30\n");
    const int status = script.is_open() ? console.run(script, o.script.string()) : console.run(fallback);
    if (status == 2) {
        std::cerr << "brisklane: the scenario stopped; no screenshot\n";
        return 2;
    }
    // Twice: the first picture uploads the textures that the second shows.
    front->render(spec.width, spec.height);
    front->render(spec.width, spec.height);
    glFinish();
    bl::ImageData pixels = target->read();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<std::uint8_t> png = bl::encode_png(pixels);
    std::ofstream out(o.screenshot, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (png.empty() || !out) {
        std::cerr << "brisklane: cannot write the screenshot '" << o.screenshot.string() << "'\n";
        return 1;
    }
    std::cerr << "brisklane: wrote " << o.screenshot.string() << " (" << spec.width << "x" << spec.height
              << ", " << front->render_stats().instances << " shapes, " << front->render_stats().draw_calls
              << " draws)\n";
    return status;
}

}  // namespace desktop
