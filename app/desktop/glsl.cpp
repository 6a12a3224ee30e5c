/*
 * Assembles shader text to suit the context: the GL_VERSION string picks the dialect, the dialect
 * picks the preamble, and the shared source follows it.
 */
#include "app/desktop/glsl.h"

#include "app/desktop/gl_objects.h"

namespace desktop {

GlslDialect glsl_dialect(std::string_view gl_version) {
    return gl_version.starts_with("OpenGL ES") || gl_version.starts_with("WebGL") ? GlslDialect::es
                                                                                  : GlslDialect::desktop;
}

GlslDialect current_glsl_dialect() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString gives null without a current context; the empty string then counts as desktop.
    return glsl_dialect(version ? std::string_view(version) : std::string_view());
}

std::string_view glsl_preamble(GlslDialect dialect) {
    switch (dialect) {
        case GlslDialect::es: return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
        case GlslDialect::desktop: break;
    }
    return "#version 330 core\n";
}

std::string glsl_source(GlslDialect dialect, std::string_view defines,
                        std::initializer_list<std::string_view> parts) {
    // GLSL wants #version before any other code, so the defines can only follow the preamble.
    std::string s(glsl_preamble(dialect));
    if (!defines.empty()) {
        s += defines;
        s += '\n';
    }
    for (std::string_view p : parts) s += p;
    return s;
}

}  // namespace desktop
