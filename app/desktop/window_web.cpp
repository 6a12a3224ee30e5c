// The window in a web page: SDL draws into the page's canvas, with a WebGL 2
// context (OpenGL ES 3.0). The page, not the game, decides the canvas's size:
// it follows the browser's window (app/web/page.js), and full screen is the
// browser's own.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten/html5.h>

#include <string>

#include "app/desktop/window.h"

namespace desktop {

void keep_loaded_libraries() {}

bool SdlSession::start(std::string& why) {
    SDL_SetHint(SDL_HINT_APP_NAME, "Brisklane");
    // Keys the page does not use (reload, the browser's find) stay the browser's.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        why = SDL_GetError();
        return false;
    }
    started_ = true;
    return true;
}

SdlSession::~SdlSession() {
    if (started_) SDL_Quit();
}

std::unique_ptr<Window> Window::open(const WindowSpec& spec, std::string& why) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    auto w = std::make_unique<Window>(Key{});
    w->window_ = SDL_CreateWindow("Brisklane", 0, 0, spec.width, spec.height, SDL_WINDOW_OPENGL);
    if (!w->window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        why = std::string("this browser gives no WebGL 2 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    for (GLint limit : {viewport[0], viewport[1], renderbuffer})
        if (limit > 0 && limit < w->size_cap_) w->size_cap_ = limit;
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

// The browser shows the canvas when the frame's code returns.
void Window::swap() {}

// The browser paces frames to the display.
void Window::set_vsync(bool) {}

void Window::set_fullscreen(bool on) {
    if (on) {
        EmscriptenFullscreenStrategy strategy{};
        strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
        strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
        strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
        // Only from a press or a key: a browser refuses it otherwise, and the game goes on in the page.
        emscripten_request_fullscreen_strategy("#canvas", EM_TRUE, &strategy);
    } else {
        emscripten_exit_fullscreen();
    }
}

bool Window::fullscreen() const {
    EmscriptenFullscreenChangeEvent state{};
    return emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.isFullscreen;
}

void Window::drawable_size(int& w, int& h) const { emscripten_get_canvas_element_size("#canvas", &w, &h); }

void Window::window_size(int& w, int& h) const { drawable_size(w, h); }

// The page's canvas follows the browser window, which no setting outgrows.
void Window::max_window_size(int& w, int& h) const { w = h = size_cap_; }

bool Window::fits(bool) {
    int w = 0, h = 0;
    drawable_size(w, h);
    return w > 0 && h > 0 && w <= size_cap_ && h <= size_cap_;
}

std::string Window::renderer_name() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    const GLubyte* v = glGetString(GL_VERSION);
    return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " | " +
           (v ? reinterpret_cast<const char*>(v) : "?");
}

}  // namespace desktop
