#include "app/desktop/window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <link.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/desktop/window_icon.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace desktop {

namespace {
// Mesa's software rasteriser starts a thread per processor of the machine.
// With only one per processor this process may run on, the game's own thread
// takes a processor from one of them for part of each frame, and the frame
// waits for the bins that thread was given: the slow frames come out twice
// the median. Four a processor even the work out (on two processors at
// 1920x1080, the 99th percentile fell from 38-45 ms to 22-32 ms, the median
// no worse). The player's own choice stands.
void fit_software_rasteriser() {
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    const int usable = CPU_COUNT(&set);
    constexpr int kPerProcessor = 4, kMost = 16;  // the most threads the driver starts
    if (usable > 0)
        setenv("LP_NUM_THREADS", std::to_string(std::min(kMost, kPerProcessor * usable)).c_str(), 1);
}
}  // namespace

void keep_loaded_libraries() {
#if defined(__SANITIZE_ADDRESS__)
    // Under the leak checker: the drivers SDL and libGL open are closed again
    // at exit, before the check, and their leftovers then show up without a
    // name, so the suppressions cannot tell them from the game's. Pinned, they
    // stay mapped until the process ends.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

bool SdlSession::start(std::string& why) {
    fit_software_rasteriser();
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Brisklane");
    // The window's class (X11) and app id (Wayland) name the desktop entry:
    // that is how a desktop ties the window to its menu entry and icon. SDL
    // 2.26 takes them from the environment when its video starts, and only
    // then; a class the player set stays, and programs the game starts later
    // (the link opener) do not inherit ours.
    std::vector<const char*> lent;
    for (const char* var : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
        if (std::getenv(var)) continue;
        setenv(var, app_id, 0);
        lent.push_back(var);
    }
    const int status = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    for (const char* var : lent) unsetenv(var);
    if (status != 0) {
        why = SDL_GetError();
        return false;
    }
    started_ = true;
    return true;
}

SdlSession::~SdlSession() {
    if (started_) SDL_Quit();
}

void fit_window(int& width, int& height, int& x, int& y, int ux, int uy, int uw, int uh,
                const WindowFrame& frame) {
    const int room_w = uw - frame.left - frame.right, room_h = uh - frame.top - frame.bottom;
    width = std::max(std::min(width, room_w), 320);
    height = std::max(std::min(height, room_h), 180);
    x = ux + frame.left + std::max(0, (room_w - width) / 2);
    y = uy + frame.top + std::max(0, (room_h - height) / 2);
}

namespace {
// The usable area of the display the window opens on; false when SDL cannot say.
bool usable_area(SDL_Rect& r) { return SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0; }
}  // namespace

std::unique_ptr<Window> Window::open(const WindowSpec& spec, std::string& why) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (spec.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (spec.fullscreen && !spec.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto w = std::make_unique<Window>(Key{});
    int width = spec.width, height = spec.height;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect usable{};
    const bool fit = spec.fit_screen && !spec.fullscreen && !spec.hidden && usable_area(usable);
    // The frame is known once the window is up; until then a guess of none.
    if (fit) fit_window(width, height, x, y, usable.x, usable.y, usable.w, usable.h, WindowFrame{});
    w->window_ = SDL_CreateWindow("Brisklane", x, y, width, height, flags);
    if (!w->window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, 320, 180);
    SDL_SysWMinfo wm{};
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(w->window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
        w->x11_display_ = wm.info.x11.display;
        w->x11_window_ = wm.info.x11.window;
    }
    if (spec.fullscreen && !spec.hidden) {
        // Full screen from the start: the windowed size to go back to is
        // the one asked for, centred.
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w->window_)), &b) == 0)
            w->windowed_ = {b.x + std::max(0, (b.w - width) / 2), b.y + std::max(0, (b.h - height) / 2),
                            width, height};
        w->match_x11_size();
    }
    if (std::string icon_why; !set_window_icon(w->window_, icon_why))
        SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "brisklane: %s", icon_why.c_str());
    WindowFrame frame;
    if (fit &&
        SDL_GetWindowBordersSize(w->window_, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
        (frame.top | frame.left | frame.bottom | frame.right) != 0) {
        // A title bar the size of the first guess did not allow for: the whole
        // window, bar included, goes into the usable area.
        int fw = spec.width, fh = spec.height, fx = 0, fy = 0;
        fit_window(fw, fh, fx, fy, usable.x, usable.y, usable.w, usable.h, frame);
        if (fw != width || fh != height) SDL_SetWindowSize(w->window_, fw, fh);
        SDL_SetWindowPosition(w->window_, fx, fy);
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        why = std::string("cannot get an OpenGL 3.3 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The context's own limits: a window larger than it can draw crashes
    // software rasterisers when the picture reaches the screen.
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    for (GLint limit : {viewport[0], viewport[1], renderbuffer})
        if (limit > 0 && limit < w->size_cap_) w->size_cap_ = limit;
    int most_w = 0, most_h = 0;
    w->max_window_size(most_w, most_h);
    SDL_SetWindowMaximumSize(w->window_, most_w, most_h);
    const std::string renderer = w->renderer_name();
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.find(name) != std::string::npos) w->software_ = true;
    w->fits(false);  // nothing is drawn yet
    w->set_vsync(spec.vsync);
    keep_loaded_libraries();
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::set_vsync(bool on) {
    // Adaptive sync first, plain vsync if the driver has none.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::set_fullscreen(bool on) {
    if (on && !fullscreen()) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    match_x11_size();
}

bool Window::window_manager_running() const {
    // A window manager that follows the desktop's conventions says so on
    // the root window; one that does not also leaves full screen undone.
    auto* display = static_cast<Display*>(x11_display_);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data && items > 0;
    if (data) XFree(data);
    return found;
}

void Window::match_x11_size() {
    if (!x11_display_ || window_manager_running()) return;
    // No window manager acts on SDL's request: the X window keeps its size
    // while SDL lays the picture (and the clicks) out for the new one. The
    // window is put where SDL holds it to be: over the whole display, or
    // back at its windowed size.
    SDL_Rect r{};
    if (fullscreen()) {
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &r) != 0) return;
    } else if (windowed_.w > 0 && windowed_.h > 0) {
        // SDL, which took the full-screen size in, no longer knows this one.
        r = windowed_;
        SDL_SetWindowSize(window_, r.w, r.h);
    } else {
        return;
    }
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    auto* display = static_cast<Display*>(x11_display_);
    XMoveResizeWindow(display, x11_window_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFlush(display);
}

bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::drawable_size(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

void Window::window_size(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

void Window::max_window_size(int& w, int& h) const {
    w = h = size_cap_;
    SDL_Rect all{};
    bool any = false;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(i, &b) != 0 || b.w <= 0 || b.h <= 0) continue;
        if (any) SDL_UnionRect(&all, &b, &all);
        else all = b;
        any = true;
    }
    if (!any) return;
    w = std::min(w, all.w);
    h = std::min(h, all.h);
}

bool Window::fits(bool first_draw) {
    if (x11_display_) {
        int most_w = 0, most_h = 0;
        max_window_size(most_w, most_h);
        // The size the X server holds now, not the one its last event told.
        // A software rasteriser reads the size from the server when this
        // frame first draws, and crashes on one past the cap: the check and
        // that first read are made under a server grab, so that no other
        // program can resize the window between them.
        auto* display = static_cast<Display*>(x11_display_);
        const bool grab = software_ && first_draw;
        if (grab) XGrabServer(display);
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned sw = 0, sh = 0, border = 0, depth = 0;
        const auto cap_w = static_cast<unsigned>(most_w), cap_h = static_cast<unsigned>(most_h);
        const bool too_large = XGetGeometry(display, x11_window_, &root, &x, &y, &sw, &sh, &border, &depth) &&
                               (sw > cap_w || sh > cap_h);
        // X11 draws a window at its size in pixels, one per unit.
        if (too_large) XResizeWindow(display, x11_window_, std::min(sw, cap_w), std::min(sh, cap_h));
        if (grab && !too_large) {
            // The first draw of the frame, where the size is read: one
            // pixel's depth, since clearing the whole window's costs a
            // software rasteriser a millisecond a frame at 1080p.
            GLint bound = 0;
            GLint box[4] = {};
            GLboolean depth_mask = GL_TRUE;
            const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
            glGetIntegerv(GL_SCISSOR_BOX, box);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glDepthMask(GL_TRUE);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 1, 1);
            glClear(GL_DEPTH_BUFFER_BIT);
            glScissor(box[0], box[1], box[2], box[3]);
            if (!scissor) glDisable(GL_SCISSOR_TEST);
            glDepthMask(depth_mask);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
        }
        if (grab) XUngrabServer(display);
        XFlush(display);
        if (too_large) return false;
    }
    // Elsewhere the window system keeps the window to its screens; only
    // what the driver cannot draw is sized back.
    int dw = 0, dh = 0;
    drawable_size(dw, dh);
    if (dw <= size_cap_ && dh <= size_cap_) return true;
    // Back within the cap, in window units (a high-density screen has more
    // pixels than units).
    int ww = 0, wh = 0;
    window_size(ww, wh);
    const auto fit = [&](int units, int pixels) {
        if (pixels <= size_cap_ || pixels <= 0) return units;
        return std::max(1, static_cast<int>(static_cast<long long>(units) * size_cap_ / pixels));
    };
    SDL_SetWindowSize(window_, fit(ww, dw), fit(wh, dh));
    return false;
}

std::string Window::renderer_name() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    const GLubyte* v = glGetString(GL_VERSION);
    return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " | " +
           (v ? reinterpret_cast<const char*>(v) : "?");
}

}  // namespace desktop
