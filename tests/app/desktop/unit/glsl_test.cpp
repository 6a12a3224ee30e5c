// The shaders' files carry no version line, so that a browser's WebGL 2 can
// compile the same files as the desktop: each kind of context gets its own
// preamble, and every program builds under both.
#include "app/desktop/glsl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/desktop/gl_objects.h"
#include "app/desktop/modes.h"
#include "app/desktop/scene_renderer.h"
#include "app/desktop/ui_renderer.h"

namespace desktop {
namespace {

TEST(Glsl, TheContextsVersionStringTellsItsDialect) {
    const struct {
        const char* version;
        GlslDialect dialect;
    } cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", GlslDialect::desktop},
        {"3.3.0 NVIDIA 535.104.05", GlslDialect::desktop},
        {"OpenGL ES 3.2 Mesa 22.3.6", GlslDialect::es},
        {"WebGL 2.0 (OpenGL ES 3.0 Chromium)", GlslDialect::es},
        {"", GlslDialect::desktop},
    };
    for (const auto& c : cases) EXPECT_EQ(glsl_dialect(c.version), c.dialect) << c.version;
}

TEST(Glsl, TheVersionLineComesFirstThenTheDefinesThenTheParts) {
    EXPECT_EQ(glsl_source(GlslDialect::desktop, "#define A 1", {"x;\n", "y;\n"}),
              "#version 330 core\n#define A 1\nx;\ny;\n");
    EXPECT_EQ(glsl_source(GlslDialect::desktop, "", {"x;\n"}), "#version 330 core\nx;\n");
    // ES has no default precision for a fragment shader's floats.
    EXPECT_EQ(glsl_source(GlslDialect::es, "", {"x;\n"}),
              "#version 300 es\nprecision highp float;\nprecision highp int;\nx;\n");
}

/// A hidden window with a context of the given profile, off screen when there is no display.
class Context {
public:
    Context(int profile, int major, int minor) {
        std::string why;
        if (!display_available(why)) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!sdl_.start(why)) {
            error_ = "no video: " + why;
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        window_ = SDL_CreateWindow("glsl", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (!context_) error_ = SDL_GetError();
        // The drivers stay mapped to the end, so that the leak checker can
        // name what they leave at exit (the suppressions of the asan preset).
        keep_loaded_libraries();
    }
    ~Context() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    const std::string& error() const { return error_; }

private:
    SdlSession sdl_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
};

TEST(Glsl, EveryProgramBuildsUnderDesktopGlAndUnderGlEs) {
    const struct {
        const char* what;
        int profile, major, minor;
        GlslDialect dialect;
    } contexts[] = {
        {"OpenGL 3.3 core", SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, GlslDialect::desktop},
        {"OpenGL ES 3.0, as WebGL 2", SDL_GL_CONTEXT_PROFILE_ES, 3, 0, GlslDialect::es},
    };
    for (const auto& c : contexts) {
        SCOPED_TRACE(c.what);
        Context context(c.profile, c.major, c.minor);
        ASSERT_EQ(context.error(), "");
        ASSERT_EQ(current_glsl_dialect(), c.dialect);
        std::vector<GlslProgram> all = SceneRenderer::programs(c.dialect);
        for (GlslProgram& p : UiRenderer::programs(c.dialect)) all.push_back(std::move(p));
        for (const GlslProgram& p : all) {
            std::string why;
            EXPECT_TRUE(build_program(p.vertex.c_str(), p.fragment.c_str(), why)) << p.name << ": " << why;
        }
    }
}

}  // namespace
}  // namespace desktop
