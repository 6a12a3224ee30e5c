/*
 * Paints ImGui's draw data with two shader programs, and blends only the triangles that need it.
 * create() builds the programs, one vertex array with its two buffers and the font atlas texture,
 * whose name it hands to ImGui. draw() relies on that name, because a command counts as
 * atlas-drawn only when its texture matches. For each command it lets split() sort the triangles
 * into runs, then issues one draw call per run. Program and blend state carry over from run to run
 * and are changed only when a run differs.
 */
#include "app/desktop/ui_renderer.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>

#include "app/desktop/glsl.h"
#include "glsl_sources.h"

namespace desktop {

namespace {
GLuint tex_name(ImTextureID id) { return static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id)); }
}  // namespace

// The constructor is public for make_unique, but its Key keeps construction in step with init().
// When init() fails, the half-built renderer is destroyed here and the caller gets null with the
// reason in `why`.
std::unique_ptr<UiRenderer> UiRenderer::create(ImFontAtlas& fonts, std::string& why) {
    auto r = std::make_unique<UiRenderer>(Key{});
    if (!r->init(fonts, why)) return nullptr;
    return r;
}

// The order matters: init() takes entry 0 as the flat program and entry 1 as the textured one.
// Both come from the same two shader sources and differ only in the TEXTURED define.
std::vector<GlslProgram> UiRenderer::programs(GlslDialect dialect) {
    std::vector<GlslProgram> out;
    for (auto [name, defines] : {std::pair{"flat", ""}, std::pair{"textured", "#define TEXTURED 1"}})
        out.push_back({name, glsl_source(dialect, defines, {glsl::ui_vert}),
                       glsl_source(dialect, defines, {glsl::ui_frag})});
    return out;
}

bool UiRenderer::init(ImFontAtlas& fonts, std::string& why) {
    const std::vector<GlslProgram> sources = programs(current_glsl_dialect());
    for (auto [p, source] : {std::pair{&flat_, &sources[0]}, std::pair{&textured_, &sources[1]}}) {
        // build_program leaves its message in `why`; on failure the program's name is put in front
        // of it, and init() stops before any buffer or texture is made.
        p->gl = build_program(source->vertex.c_str(), source->fragment.c_str(), why);
        if (!p->gl) {
            why = std::string(source->name) + " UI program: " + why;
            return false;
        }
        p->proj = glGetUniformLocation(p->gl.get(), "u_proj");
    }
    // A sampler uniform belongs to its program and keeps its value, so setting unit 0 once is
    // enough; draw() binds its textures on that unit.
    glUseProgram(textured_.gl.get());
    glUniform1i(glGetUniformLocation(textured_.gl.get(), "u_tex"), 0);
    glUseProgram(0);

    vao_ = make_vertex_array();
    vertices_ = make_buffer();
    indices_ = make_buffer();
    // The vertex array records the index buffer binding and, at each glVertexAttribPointer call,
    // the vertex buffer bound at that moment. Both buffers must therefore be bound after it and
    // before the attributes are described.
    glBindVertexArray(vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // The colour is four bytes, and GL_TRUE has them normalised, so the shader reads 255 as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);

    // The atlas holds coverage only: one byte a texel, read as white of that alpha.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
#ifdef __EMSCRIPTEN__
    // WebGL 2 swizzles no texture: the atlas is white of its alpha, four bytes a pixel.
    fonts.GetTexDataAsRGBA32(&pixels, &w, &h);
#else
    fonts.GetTexDataAsAlpha8(&pixels, &w, &h);
#endif
    atlas_ = make_texture();
    glBindTexture(GL_TEXTURE_2D, atlas_.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#ifdef __EMSCRIPTEN__
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#else
    // Red, green and blue read as one and alpha as the stored byte, so the shader sees the same
    // white-with-alpha texel as from the four-byte atlas.
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    // Rows of one-byte texels need not be a multiple of four bytes long. With the default
    // alignment of 4, GL would expect padding after such rows and read them skewed; the default is
    // put back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#endif
    glBindTexture(GL_TEXTURE_2D, 0);
    fonts.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(atlas_.get())));
    return true;
}

void UiRenderer::draw(const ImDrawData& data) {
    const float fw = data.DisplaySize.x * data.FramebufferScale.x;
    const float fh = data.DisplaySize.y * data.FramebufferScale.y;
    // A window without area has nothing to show, and its zero size would divide by zero in the
    // projection below.
    if (fw <= 0 || fh <= 0 || data.CmdListsCount == 0) return;
    glViewport(0, 0, static_cast<GLsizei>(fw), static_cast<GLsizei>(fh));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glBlendEquation(GL_FUNC_ADD);
    // Colour is blended the usual way, while alpha adds up as coverage: 0.5 drawn over 0.5 leaves
    // 0.5 + 0.5 * 0.5 = 0.75 in the framebuffer, not 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    // Window units to clip space, y downwards.
    const float l = data.DisplayPos.x, r = l + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = t + data.DisplaySize.y;
    // Column by column, as GL reads it. For a 1280 x 720 display at the origin, x 0 and 1280 map
    // to -1 and 1, and y 0 and 720 to 1 and -1.
    const float proj[16] = {2 / (r - l),       0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
                            (t + b) / (b - t), 0, 1};
    for (const Program* p : {&flat_, &textured_}) {
        glUseProgram(p->gl.get());
        glUniformMatrix4fv(p->proj, 1, GL_FALSE, proj);
    }
    glBindVertexArray(vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const GLuint atlas = atlas_.get();
    const GLenum index_type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // Neither value matches a real state, so the first run sets both program and blending.
    const Program* in_use = nullptr;
    int blending = -1;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        glBufferData(
            GL_ARRAY_BUFFER,
            static_cast<GLsizeiptr>(list.VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
            list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(
            GL_ELEMENT_ARRAY_BUFFER,
            static_cast<GLsizeiptr>(list.IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
            list.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value and not a function, so it must
                // not be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - l) * data.FramebufferScale.x;
            const float y0 = (cmd.ClipRect.y - t) * data.FramebufferScale.y;
            const float x1 = (cmd.ClipRect.z - l) * data.FramebufferScale.x;
            const float y1 = (cmd.ClipRect.w - t) * data.FramebufferScale.y;
            // An empty clip box draws nothing, and a negative width or height would be a GL error
            // in glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts scissor rows from the bottom. With fh 720, a clip from y 100 to 150 starts
            // at row 570 and is 50 high.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(fh - y1), static_cast<GLsizei>(x1 - x0),
                      static_cast<GLsizei>(y1 - y0));
            const GLuint tex = tex_name(cmd.GetTexID());
            glBindTexture(GL_TEXTURE_2D, tex);
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
            // Indices are relative to the command's own vertex offset, hence `vtx` and not the
            // list's start. The comparison with the white pixel is exact, so a corner counts as
            // plain only if its uv is that very value.
            split(
                cmd.ElemCount, tex == atlas,
                [&](unsigned i) {
                    const ImDrawVert& v = vtx[idx[i]];
                    return std::pair{v.uv.x == white.x && v.uv.y == white.y,
                                     static_cast<unsigned>(v.col >> IM_COL32_A_SHIFT) & 0xFF};
                },
                runs_);
            for (const Run& run : runs_) {
                const Program* p = run.kind == Kind::textured ? &textured_ : &flat_;
                if (p != in_use) glUseProgram(p->gl.get());
                in_use = p;
                const int blend = run.kind == Kind::opaque ? 0 : 1;
                if (blend != blending) (blend ? glEnable : glDisable)(GL_BLEND);
                blending = blend;
#ifdef __EMSCRIPTEN__
                // No base vertex in WebGL 2: the UI does not ask ImGui for vertex offsets there.
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), index_type,
                               reinterpret_cast<void*>((cmd.IdxOffset + run.first) * sizeof(ImDrawIdx)));
#else
                // The index position is a byte offset into the bound buffer: the command's start
                // plus the run's. The base vertex is added to each index by GL, as `vtx` did for
                // split() above.
                glDrawElementsBaseVertex(
                    GL_TRIANGLES, static_cast<GLsizei>(run.count), index_type,
                    reinterpret_cast<void*>((cmd.IdxOffset + run.first) * sizeof(ImDrawIdx)),
                    static_cast<GLint>(cmd.VtxOffset));
#endif
            }
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace desktop
