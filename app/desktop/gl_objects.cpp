/*
 * Builds a program from two sources, stage by stage, in the GL context current at the call. The
 * first stage or link that fails puts its log in `why`, deletes what was made so far and yields an
 * empty GlProgram.
 */
#include "app/desktop/gl_objects.h"

#include <vector>

namespace desktop {

namespace {
GLuint compile(GLenum type, const char* src, std::string& why) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length counts the closing NUL and is 0 without a log; one zeroed char then
        // still reads as an empty string.
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        why = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GlProgram build_program(const char* vertex_src, const char* fragment_src, std::string& why) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_src, why);
    if (!vs) return {};
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_src, why);
    if (!fs) {
        glDeleteShader(vs);
        return {};
    }
    GlProgram p(glCreateProgram());
    glAttachShader(p.get(), vs);
    glAttachShader(p.get(), fs);
    glLinkProgram(p.get());
    // Attached shaders are only marked here and go with the program, so neither return below has
    // to delete them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.get(), GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p.get(), sizeof log, nullptr, log);
        why = std::string("link: ") + log;
        return {};
    }
    return p;
}

}  // namespace desktop
