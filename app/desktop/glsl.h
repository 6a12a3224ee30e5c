#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace desktop {

/// The shading language a context compiles. The shaders' own files carry no
/// version line, so that one source serves desktop OpenGL 3.3 core and
/// OpenGL ES 3.0 (WebGL 2) alike: each is given its context's preamble.
enum class GlslDialect { desktop, es };

/// The dialect of a context whose GL_VERSION string is `gl_version`: an ES
/// context's begins "OpenGL ES" (WebGL's "WebGL 2.0").
GlslDialect glsl_dialect(std::string_view gl_version);
/// The dialect of the current context.
GlslDialect current_glsl_dialect();

/// The version line and, for ES, the precisions that its fragment shaders
/// have no default for (the world's hashes need high precision integers).
std::string_view glsl_preamble(GlslDialect dialect);

/// A program's two shaders, whole, as one kind of context compiles them.
struct GlslProgram {
    std::string_view name;
    std::string vertex, fragment;
};

/// A whole shader for `dialect`: its preamble, the `defines` line (if any),
/// then `parts` in order.
std::string glsl_source(GlslDialect dialect, std::string_view defines,
                        std::initializer_list<std::string_view> parts);

}  // namespace desktop
