#pragma once

#include <SDL_rect.h>

#include <memory>
#include <string>

struct SDL_Window;

namespace desktop {

/// In sanitizer builds, keeps every library loaded so far mapped until exit
/// (see window.cpp); elsewhere nothing.
void keep_loaded_libraries();

/// SDL's video and controller subsystems for the life of the object.
class SdlSession {
public:
    /// False with `why` when SDL cannot start (no display, say).
    bool start(std::string& why);
    ~SdlSession();
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

private:
    bool started_ = false;
};

struct WindowSpec {
    int width = 1280;  ///< pixels
    int height = 720;  ///< pixels
    bool fullscreen = false;
    bool hidden = false;  ///< for renders that never reach the screen
    bool vsync = true;
    /// Shrink the window, frame and title bar included, into the screen's
    /// usable area (without panels and docks) when it would not fit.
    bool fit_screen = false;
};

/// A window's frame: what the window manager adds around the drawn area, in pixels.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

/// Where a window of `width` x `height` (the drawn area) goes so that it and
/// its `frame` lie within the usable area at (`ux`, `uy`) of `uw` x `uh`:
/// shrunk where it would stick out (never below 320 x 180), then centred.
/// `x`, `y` are the drawn area's top left.
void fit_window(int& width, int& height, int& x, int& y, int ux, int uy, int uw, int uh,
                const WindowFrame& frame);

/// A resizable window with an OpenGL 3.3 core context current on this thread.
class Window {
public:
    /// Null with `why` when no window or context can be made.
    static std::unique_ptr<Window> open(const WindowSpec& spec, std::string& why);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    void* gl_context() const { return context_; }
    void swap();
    void set_vsync(bool on);
    void set_fullscreen(bool on);
    bool fullscreen() const;
    /// The size in pixels of what OpenGL draws into.
    void drawable_size(int& w, int& h) const;
    /// The windowed size in screen units (what the settings keep).
    void window_size(int& w, int& h) const;
    /// The largest drawable side, in pixels, that the OpenGL context can
    /// draw into, and at most `max_side`.
    int size_cap() const { return size_cap_; }
    /// The largest window, in screen units, that the screens can show (all
    /// of them side by side) and the context can draw: a larger one would
    /// cost its pixels' memory for nothing anyone sees.
    void max_window_size(int& w, int& h) const;
    /// Whether the window fits within `max_window_size` (and its drawable
    /// within `size_cap`). A window made larger from outside (another
    /// program, the window system) is sized back, and nothing should be
    /// drawn until it fits: the driver may not be able to draw it.
    /// Called before each frame: with a software rasteriser it also makes
    /// the driver read the size, which a frame's first draw does.
    bool fits() { return fits(true); }
    /// Sizes past any that a driver draws are refused whatever it reports.
    static constexpr int max_side = 16384;
    std::string renderer_name() const;

private:
    struct Key {
        explicit Key() = default;
    };

public:
    explicit Window(Key) {}

private:
    bool fits(bool first_draw);
    bool window_manager_running() const;
    /// Without a window manager, makes the X window the size SDL holds it to be.
    void match_x11_size();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int size_cap_ = max_side;
    // The window on the X server, when that is what SDL drew it on.
    // (A page's window has neither: [[maybe_unused]] there.)
    [[maybe_unused]] void* x11_display_ = nullptr;
    [[maybe_unused]] unsigned long x11_window_ = 0;
    [[maybe_unused]] bool software_ = false;  ///< drawn by a software rasteriser
    /// Where the window was before it went full screen, to go back to.
    [[maybe_unused]] SDL_Rect windowed_{};
};

}  // namespace desktop
