// `brisklane --screenshot FILE --script SCENARIO`: runs the scenario through
// the console against the same app the renderer draws, then renders the last
// frame off screen and saves it as a PNG.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/core/printable.h"
#include "app/desktop/front_end.h"
#include "app/desktop/modes.h"
#include "app/desktop/offscreen_target.h"
#include "app/desktop/window.h"
#include "app/sim/console.h"
#include "platform/image/image_decode.h"
#include "platform/input/keyboard.h"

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

namespace {

/// The SDL key of a console key name, or 0.
SDL_Keycode sdl_key(const std::string& name) {
    auto code = bl::key_code(name);
    if (!code) return 0;
    switch (*code) {
        case bl::key::Up: return SDLK_UP;
        case bl::key::Down: return SDLK_DOWN;
        case bl::key::Left: return SDLK_LEFT;
        case bl::key::Right: return SDLK_RIGHT;
        default: break;
    }
    if (*code >= bl::key::F1 && *code < bl::key::F1 + 12) return SDLK_F1 + (*code - bl::key::F1);
    return *code;  // letters, digits, Escape, Return, Tab and Space share their codes with SDL
}

/// The game controller button of a console name (`start`, `back`, `a`, `b`), or -1.
int pad_button(const std::string& name) {
    if (name == "start") return SDL_CONTROLLER_BUTTON_START;
    if (name == "back") return SDL_CONTROLLER_BUTTON_BACK;
    if (name == "a") return SDL_CONTROLLER_BUTTON_A;
    if (name == "b") return SDL_CONTROLLER_BUTTON_B;
    return -1;
}

std::string rect_line(const std::string& name, const Box& b) {
    auto i = [](float v) { return std::to_string(static_cast<long>(std::lround(v))); };
    return name + " " + i(b.x0) + " " + i(b.y0) + " " + i(b.width()) + " " + i(b.height());
}

}  // namespace

void add_window_lines(sim::Console& console, FrontEnd& front, const WindowSpec& spec) {
    auto picture = [&front, &spec] { front.render(spec.width, spec.height); };
    // Keys go through the window's own handling, as a player's would: what is
    // on screen decides what they do.
    console.add_command("key", [&front, picture](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 2) sim::Console::fail("key needs down|up|tap NAME");
        const SDL_Keycode k = sdl_key(a[1].text);
        if (k == 0) sim::Console::fail("unknown key " + a[1].text);
        auto send = [&](bool down) {
            picture();
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = k;
            front.handle(e);
            front.deliver();
        };
        const std::string& how = a[0].text;
        if (how == "down") send(true);
        else if (how == "up") send(false);
        else if (how == "tap") {
            send(true);
            front.step(c.frame_length());
            send(false);
        } else sim::Console::fail("key needs down, up or tap");
    });
    console.add_command("pad", [&front, picture](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 2 || a[0].text != "tap") sim::Console::fail("pad needs tap start|back|a|b");
        const int b = pad_button(a[1].text);
        if (b < 0) sim::Console::fail("unknown pad button " + a[1].text + " (start, back, a or b)");
        auto send = [&](bool down) {
            picture();
            SDL_Event e{};
            e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.cbutton.button = static_cast<Uint8>(b);
            front.handle(e);
            front.deliver();
        };
        send(true);
        front.step(c.frame_length());
        send(false);
    });
    console.add_command("window frames", [&front, picture](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 1) sim::Console::fail("window frames needs N");
        const long n = sim::Console::parse_long(a[0]);
        if (n < 1 || n > 100000) sim::Console::fail("N must be 1 to 100000");
        for (long i = 0; i < n; ++i) {
            picture();
            front.step(c.frame_length());
        }
    });
    console.add_listing("rects", [&front, picture](sim::Console& c, const sim::Console::Args&) {
        picture();
        for (const DrawnRect& r : front.probes().pressable()) c.out() << rect_line(r.name, r.box) << "\n";
    });
    console.add_query("rect", [&front, picture](sim::Console&, const sim::Console::Args& a) -> std::string {
        if (a.size() != 1) sim::Console::fail("rect needs banner, area or @NAME");
        // A pressable object's rect, else where the object was drawn (a notice, say).
        picture();
        Box b;
        if (a[0].text == "banner") return front.probes().banner_rect(b) ? rect_line("banner", b) : "none";
        if (a[0].text == "area") return rect_line("area", front.probes().safe_area());
        if (!a[0].text.starts_with("@")) sim::Console::fail("rect needs banner, area or @NAME");
        const std::string name = a[0].text.substr(1);
        if (name == "Toast") return front.probes().toast_rect(b) ? rect_line(name, b) : "none";
        for (const DrawnRect& r : front.probes().pressable())
            if (r.name == name) return rect_line(name, r.box);
        return front.probes().drawn_rect(name, b) ? rect_line(name, b) : "none";
    });
    console.add_query("window toast", [&front, picture](sim::Console&, const sim::Console::Args&) {
        picture();
        const std::string t = front.probes().toast_shown();
        return t.empty() ? std::string("none") : sim::quote(t);
    });
    console.add_query("focus", [&front, picture](sim::Console&, const sim::Console::Args&) {
        picture();
        const std::string f = front.probes().focused();
        return f.empty() ? std::string("none") : f;
    });
    console.add_query("help", [&front](sim::Console&, const sim::Console::Args&) {
        return std::string(front.probes().help_shown() ? "shown" : "hidden");
    });
    console.add_query("driving buttons", [&front](sim::Console&, const sim::Console::Args&) {
        return std::string(front.probes().driving_by_keys() ? "hidden" : "shown");
    });
}

void add_pointer_lines(sim::Console& console, FrontEnd& front, const WindowSpec& spec) {
    // Presses through the window's pointer, as a player's: the button must be
    // drawn, and whatever lies on top of it takes the press.
    auto press = [&front, &spec](sim::Console& c, const sim::Console::Args& a, long frames) {
        if (!a[0].text.starts_with("@")) sim::Console::fail("needs @NAME");
        const std::string name = a[0].text.substr(1);
        front.render(spec.width, spec.height);
        float x = 0, y = 0;
        if (!front.probes().drawn_centre(name, x, y)) sim::Console::fail(name + " is not on screen");
        mouse_at(front, x, y, true);
        front.render(spec.width, spec.height);  // the press lands on what is drawn there
        for (long i = 0; i < frames; ++i) {
            front.step(c.frame_length());
            front.render(spec.width, spec.height);
        }
        mouse_at(front, x, y, false);
        front.render(spec.width, spec.height);
        front.step(c.frame_length());  // the click is delivered before this frame
    };
    console.add_command("tap", [press](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 1) sim::Console::fail("tap needs @NAME");
        press(c, a, 0);
    });
    console.add_command("hold", [press](sim::Console& c, const sim::Console::Args& a) {
        if (a.size() != 2) sim::Console::fail("hold needs @NAME FRAMES");
        const long frames = sim::Console::parse_long(a[1]);
        if (frames < 1 || frames > 100000) sim::Console::fail("FRAMES must be 1 to 100000");
        press(c, a, frames);
    });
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
    if (!o.script.empty()) console.set_base_folder(o.script.parent_path());
    // A check reads the settings only of a data directory it is pointed at.
    Settings settings;
    if (!o.data_dir.empty()) {
        LoadedSettings loaded = load_settings(o.data_dir / settings_file_name);
        if (!loaded.problem.empty())
            std::cerr << "brisklane: " << app::printable(loaded.problem, 4096, 4096) << "\n";
        settings = loaded.settings;
    }
    FrontEnd::Config config;
    config.audio = false;
    // A check opens no links: its opener does not exist, so a link shows the
    // toast of a machine without one.
    config.opener = "brisklane-check-opens-no-links";
    auto front = FrontEnd::create(console.app(), *check.window, settings, config, why);
    if (!front) {
        std::cerr << "brisklane: cannot draw: " << why << "\n";
        return 1;
    }
    target->bind();
    add_pointer_lines(console, *front, spec);
    add_window_lines(console, *front, spec);
    // The console's frames are the window's: a key held down drives the car
    // as a player's does. They are not drawn; `window frames` draws each.
    console.set_frame_runner([&front](double dt) { front->step(dt); });
    if (o.quality != Options::Quality::unset)
        front->probes().choose_quality(o.quality == Options::Quality::high);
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
        front->probes().choose_quality(a[2].text == "high");
        snap_target->bind();
        settle(c, snap_target->width(), snap_target->height());
        front->render(snap_target->width(), snap_target->height());
        glFinish();
        const bool ok = write_png(a[0].text, snap_target->read());
        front->probes().choose_quality(o.quality == Options::Quality::unset ? std::optional<bool>{}
                                                                            : std::optional<bool>{was_high});
        target->bind();
        if (!ok) sim::Console::fail("cannot write " + a[0].text);
    });
    std::istringstream fallback("start\nframes 30\n");
    const int status = script.is_open() ? console.run(script, o.script.string()) : console.run(fallback);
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
        std::cerr << "brisklane: cannot write the screenshot '" << app::printable(o.screenshot.string(), 4096)
                  << "'\n";
        return 1;
    }
    std::cerr << "brisklane: wrote " << app::printable(o.screenshot.string(), 4096) << " (" << spec.width
              << "x" << spec.height << ", " << front->render_stats().instances << " shapes, "
              << front->render_stats().draw_calls << " draws)\n";
    return status;
}

}  // namespace desktop
