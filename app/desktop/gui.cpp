#include "app/desktop/gui.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace desktop {

namespace {
constexpr float kSmallPx = 30;
constexpr float kLargePx = 72;
// Latin-1 for texts; the large font draws titles and numbers, ASCII is enough.
constexpr ImWchar kLatin1[] = {0x0020, 0x00FF, 0};
constexpr ImWchar kAscii[] = {0x0020, 0x007E, 0};

// A bold sans of the system when there is one; ImGui's own font otherwise.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
};

void game_style() {
    ImGuiStyle& s = ImGui::GetStyle();
    ImGui::StyleColorsDark(&s);
    s.WindowRounding = 12;
    s.FrameRounding = 8;
    s.GrabRounding = 8;
    s.WindowBorderSize = 0;
    s.WindowPadding = {18, 16};
    s.FramePadding = {10, 6};
    s.ItemSpacing = {10, 10};
    ImVec4* c = s.Colors;
    c[ImGuiCol_WindowBg] = {0.05f, 0.07f, 0.12f, 0.92f};
    c[ImGuiCol_FrameBg] = {0.16f, 0.18f, 0.24f, 1};
    c[ImGuiCol_FrameBgHovered] = {0.24f, 0.26f, 0.34f, 1};
    c[ImGuiCol_FrameBgActive] = {0.28f, 0.30f, 0.38f, 1};
    c[ImGuiCol_SliderGrab] = {0.98f, 0.62f, 0.10f, 1};
    c[ImGuiCol_SliderGrabActive] = {1.0f, 0.75f, 0.25f, 1};
    c[ImGuiCol_Button] = {0.95f, 0.55f, 0.08f, 1};
    c[ImGuiCol_ButtonHovered] = {1.0f, 0.66f, 0.2f, 1};
    c[ImGuiCol_ButtonActive] = {0.85f, 0.45f, 0.05f, 1};
    c[ImGuiCol_Header] = {0.95f, 0.55f, 0.08f, 0.6f};
    c[ImGuiCol_Separator] = {1, 1, 1, 0.15f};
    c[ImGuiCol_CheckMark] = {0.98f, 0.62f, 0.10f, 1};
    c[ImGuiCol_TitleBg] = {0.55f, 0.30f, 0.05f, 1};
    c[ImGuiCol_TitleBgActive] = {0.85f, 0.47f, 0.06f, 1};
}
}  // namespace

Gui::Gui(SDL_Window* window, void* gl_context) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the player's files
    io.LogFilename = nullptr;
    game_style();
    ImFontConfig cfg;
    cfg.OversampleH = 1;  // half the atlas; the glyphs are big enough
    cfg.OversampleV = 1;
    cfg.PixelSnapH = true;
    for (const char* f : kFontFiles) {
        std::error_code ec;
        if (!std::filesystem::exists(f, ec)) continue;
        small_ = io.Fonts->AddFontFromFileTTF(f, kSmallPx, &cfg, kLatin1);
        large_ = small_ ? io.Fonts->AddFontFromFileTTF(f, kLargePx, &cfg, kAscii) : nullptr;
        if (small_ && large_) {
            font_source_ = f;
            break;
        }
        io.Fonts->Clear();
        small_ = large_ = nullptr;
    }
    if (!small_) {
        ImFontConfig def;
        def.SizePixels = 13;
        small_ = large_ = io.Fonts->AddFontDefault(&def);
        font_source_ = "ImGui's built-in font";
    }
    io.FontDefault = small_;

    sdl_ready_ = ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    // Its programs now, with the game's own: then the shader compiler can go
    // (see FrontEnd::create).
    std::string why;
    renderer_ = UiRenderer::create(*io.Fonts, why);
    if (renderer_) {
        io.BackendRendererName = "brisklane";
#ifndef __EMSCRIPTEN__
        // Long lists in one draw list; WebGL 2 has no base vertex to draw them with.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
#endif
    } else {
        std::cerr << "brisklane: the UI cannot be drawn: " << why << "\n";
    }
}

Gui::~Gui() {
    if (sdl_ready_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool Gui::handle(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    return ImGui::GetIO().WantCaptureMouse;
}

void Gui::begin_frame(int width, int height) {
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The UI works in window units; an off-screen frame buffer of another size
    // (a screenshot) is drawn at its own size instead.
    const float fw = io.DisplaySize.x * io.DisplayFramebufferScale.x;
    const float fh = io.DisplaySize.y * io.DisplayFramebufferScale.y;
    if (std::lround(fw) != width || std::lround(fh) != height) {
        io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
        io.DisplayFramebufferScale = {1, 1};
    }
    // Overlay windows grow with the screen like the game's own UI.
    io.FontGlobalScale =
        std::max(0.45f, 0.6f * std::min(io.DisplaySize.x / 1280.0f, io.DisplaySize.y / 720.0f));
    ImGui::NewFrame();
}

void Gui::end_frame() {
    ImGui::Render();
    if (renderer_) renderer_->draw(*ImGui::GetDrawData());
    // The atlas lives on in its texture; the pixels kept for the upload and
    // the font files it was built from can go.
    ImGuiIO& io = ImGui::GetIO();
    if (io.Fonts->TexPixelsAlpha8 || io.Fonts->TexPixelsRGBA32) {
        io.Fonts->ClearTexData();
        io.Fonts->ClearInputData();
    }
}

ImFont* Gui::font_for(float pixels) const { return pixels > kSmallPx * 1.35f ? large_ : small_; }

}  // namespace desktop
