/*
 * Ties the life of OpenGL objects to C++ values, so that a name is deleted when its owner goes out
 * of scope or takes over another. One template holds the id, and the delete function given as its
 * argument makes each kind a type of its own. Deleting calls OpenGL, so the context that made a
 * name must still be current when its owner dies.
 */
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <string>
#include <utility>

namespace desktop {

/// An OpenGL name owned by this object and deleted with it.
template <void (*Delete)(GLuint)> class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint id) : id_(id) {}
    ~GlName() { reset(); }
    GlName(GlName&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    GlName& operator=(GlName&& o) noexcept {
        // Moving onto itself would otherwise delete the id and leave the object empty.
        if (this != &o) {
            reset();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    GLuint get() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    // Zero stands for no object, so an empty or moved-from owner deletes nothing and a second
    // reset is harmless.
    void reset() {
        if (id_) Delete(id_);
        id_ = 0;
    }

private:
    GLuint id_ = 0;
};

namespace gl_delete {
inline void buffer(GLuint id) { glDeleteBuffers(1, &id); }
inline void vertex_array(GLuint id) { glDeleteVertexArrays(1, &id); }
inline void texture(GLuint id) { glDeleteTextures(1, &id); }
inline void program(GLuint id) { glDeleteProgram(id); }
inline void framebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
inline void renderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
}  // namespace gl_delete

using GlBuffer = GlName<gl_delete::buffer>;
using GlVertexArray = GlName<gl_delete::vertex_array>;
using GlTexture = GlName<gl_delete::texture>;
using GlProgram = GlName<gl_delete::program>;
using GlFramebuffer = GlName<gl_delete::framebuffer>;
using GlRenderbuffer = GlName<gl_delete::renderbuffer>;

// glGenBuffers only reserves the name; the buffer itself comes into being when first bound.
inline GlBuffer make_buffer() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return GlBuffer(id);
}
inline GlVertexArray make_vertex_array() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return GlVertexArray(id);
}
inline GlTexture make_texture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return GlTexture(id);
}

/// Compiles and links a program; empty with `why` set when that fails.
GlProgram build_program(const char* vertex_src, const char* fragment_src, std::string& why);

}  // namespace desktop
