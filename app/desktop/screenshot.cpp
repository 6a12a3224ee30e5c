// `brisklane --screenshot FILE --script SCENARIO`: runs the scenario through
// the console against the same app the renderer draws, then renders the last
// frame off screen and saves it as a PNG.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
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
        script.open(o.script);
        if (!script) {
            std::cerr << "brisklane: cannot read the scenario '" << o.script.string() << "'\n";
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
    if (o.quality != Options::Quality::unset) front->choose_quality(o.quality == Options::Quality::high);
    // Effects start from what the pictures show: a few frames drawn as they
    // are played let the dust rise before a picture is taken.
    auto settle = [&](sim::Console& c, int w, int h) {
        for (int i = 0; i < 8; ++i) {
            front->step(c.frame_length());
            front->render(w, h);
        }
    };
    auto write_png = [](const std::filesystem::path& file, const bl::ImageData& pixels) {
        std::vector<std::uint8_t> png = bl::encode_png(pixels);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.close();
        return !png.empty() && static_cast<bool>(out);
    };
    // `snap FILE WxH low|high`: a picture now, at another size and quality,
    // as the window would show it; the scenario goes on afterwards.
    console.add_command("snap", [&](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 3) sim::Console::fail("snap needs FILE WxH low|high");
        const auto x = a[1].text.find('x');
        const long w = x == std::string::npos ? 0 : std::strtol(a[1].text.substr(0, x).c_str(), nullptr, 10);
        const long h = x == std::string::npos ? 0 : std::strtol(a[1].text.substr(x + 1).c_str(), nullptr, 10);
        if (w < 160 || h < 120 || w > 4096 || h > 4096)
            sim::Console::fail("snap needs a size from 160x120 to 4096x4096");
        if (a[2].text != "low" && a[2].text != "high") sim::Console::fail("snap needs low or high");
        std::string snap_why;
        auto snap_target = OffscreenTarget::create(static_cast<int>(w), static_cast<int>(h), snap_why);
        if (!snap_target) sim::Console::fail(snap_why);
        const bool was_high = front->high_quality();
        front->choose_quality(a[2].text == "high");
        snap_target->bind();
        settle(c, snap_target->width(), snap_target->height());
        front->render(snap_target->width(), snap_target->height());
        glFinish();
        const bool ok = write_png(a[0].text, snap_target->read());
        front->choose_quality(o.quality == Options::Quality::unset ? std::optional<bool>{}
                                                                   : std::optional<bool>{was_high});
        target->bind();
        if (!ok) sim::Console::fail("cannot write " + a[0].text);
    });
    std::istringstream fallback("start\nframes 30\n");
    const int status = console.run(script.is_open() ? static_cast<std::istream&>(script) : fallback);
    if (status == 2) {
        std::cerr << "brisklane: the scenario stopped; no screenshot\n";
        return 2;
    }
    // The last of these pictures is the one kept: the first ones upload the
    // textures that it shows and raise the effects.
    settle(console, spec.width, spec.height);
    front->render(spec.width, spec.height);
    glFinish();
    bl::ImageData pixels = target->read();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!write_png(o.screenshot, pixels)) {
        std::cerr << "brisklane: cannot write the screenshot '" << o.screenshot.string() << "'\n";
        return 1;
    }
    std::cerr << "brisklane: wrote " << o.screenshot.string() << " (" << spec.width << "x" << spec.height
              << ", " << front->render_stats().instances << " shapes, " << front->render_stats().draw_calls
              << " draws)\n";
    return status;
}

}  // namespace desktop
