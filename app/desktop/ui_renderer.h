#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/gl_objects.h"
#include "app/desktop/glsl.h"

struct ImDrawData;
struct ImFontAtlas;

namespace desktop {

/// Draws Dear ImGui's draw lists into the bound framebuffer, and holds the
/// font atlas as a texture of its coverage alone. A software rasteriser pays
/// for each pixel's texture read and for each pixel blended over what is
/// there, and most of the game's UI needs neither: the bodies of its buttons
/// and panels are one colour, opaque. So each draw command is drawn in runs
/// of triangles by what they need: opaque and one colour, see-through and one
/// colour, or read from a texture (text, images), in their own order, so
/// that what is drawn later still lies over what came before.
class UiRenderer {
public:
    /// Null with `why` when the programs do not build. Makes the atlas'
    /// texture and gives ImGui its name.
    static std::unique_ptr<UiRenderer> create(ImFontAtlas& fonts, std::string& why);
    /// The sources of its two programs (one colour; read from a texture) for `dialect`.
    static std::vector<GlslProgram> programs(GlslDialect dialect);

    void draw(const ImDrawData& data);

    /// How a triangle is drawn.
    enum class Kind { opaque, blended, textured };
    struct Run {
        Kind kind;
        unsigned first;  ///< the run's first index, within the command's
        unsigned count;  ///< indices
    };
    /// Splits a command's `count` indices (whole triangles) into runs.
    /// `corner(i)` tells of the corner at index `i` whether it reads the
    /// atlas' white pixel, and its alpha (0-255): a triangle whose corners
    /// all read it is one colour, and opaque if each alpha is full. With
    /// another texture than the atlas (`atlas` false), every triangle reads it.
    template <class Corner>
    static void split(unsigned count, bool atlas, Corner corner, std::vector<Run>& out);

    struct Key {
        explicit Key() = default;
    };
    explicit UiRenderer(Key) {}

private:
    struct Program {
        GlProgram gl;
        GLint proj = -1;
    };
    bool init(ImFontAtlas& fonts, std::string& why);

    Program flat_, textured_;
    GlVertexArray vao_;
    GlBuffer vertices_, indices_;
    GlTexture atlas_;
    std::vector<Run> runs_;  // keeps its capacity between frames
};

template <class Corner>
void UiRenderer::split(unsigned count, bool atlas, Corner corner, std::vector<Run>& out) {
    out.clear();
    for (unsigned i = 0; i + 3 <= count; i += 3) {
        Kind k = Kind::textured;
        if (atlas) {
            bool white = true, opaque = true;
            for (unsigned c = 0; c < 3; ++c) {
                const auto [is_white, alpha] = corner(i + c);
                white = white && is_white;
                opaque = opaque && alpha == 255;
            }
            if (white) k = opaque ? Kind::opaque : Kind::blended;
        }
        if (!out.empty() && out.back().kind == k) out.back().count += 3;
        else out.push_back({k, i, 3});
    }
}

}  // namespace desktop
