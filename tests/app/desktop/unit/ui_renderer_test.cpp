// The UI is drawn in runs by what each triangle needs, in the order ImGui
// gave them: a run put out of order would draw a button's body over its text.
#include "app/desktop/ui_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace desktop {
namespace {

using Kind = UiRenderer::Kind;

// A corner: 'o' reads the white pixel at full alpha, 'b' reads it see-through,
// 't' reads another texel (a glyph).
std::vector<UiRenderer::Run> split(const std::string& corners, bool atlas = true) {
    std::vector<UiRenderer::Run> runs;
    UiRenderer::split(
        static_cast<unsigned>(corners.size()), atlas,
        [&](unsigned i) {
            const char c = corners[i];
            return std::pair{c != 't', c == 'o' ? 255u : 128u};
        },
        runs);
    return runs;
}

std::string shape(const std::vector<UiRenderer::Run>& runs) {
    std::string s;
    for (const auto& r : runs) {
        s += r.kind == Kind::opaque ? 'O' : r.kind == Kind::blended ? 'B' : 'T';
        s += std::to_string(r.first) + "+" + std::to_string(r.count) + " ";
    }
    return s;
}

TEST(UiRendererSplit, RunsFollowTheTrianglesInTheirOrder) {
    const struct {
        const char* what;
        std::string corners;
        bool atlas;
        std::string runs;
    } cases[] = {
        {"a button's body: opaque, one run", "oooooo", true, "O0+6 "},
        {"body, its soft rim, then its label", "oooooobbooootttttt", true, "O0+6 B6+3 O9+3 T12+6 "},
        {"a label under a later body stays under it", "tttooo", true, "T0+3 O3+3 "},
        {"two corners of three on the white pixel: read from the texture", "oot", true, "T0+3 "},
        {"one see-through corner makes the triangle blended", "oob", true, "B0+3 "},
        {"an image of its own: every triangle reads it", "ooobbb", false, "T0+6 "},
        {"a broken last triangle is left out", "ooooo", true, "O0+3 "},
        {"nothing", "", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(split(c.corners, c.atlas)), c.runs) << c.what;
}

}  // namespace
}  // namespace desktop
