#include "app/desktop/overlays.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "app/desktop/audio_mixer.h"
#include "app/desktop/driving_controls.h"
#include "app/desktop/gui.h"
#include "app/desktop/input_router.h"
#include "app/desktop/settings.h"
#include "app/desktop/ui_view.h"
#include "app/desktop/window.h"
#include "platform/android/desktop_java_bridge.h"
#include "platform/engine/engine.h"

namespace desktop {

Overlays::Overlays(bl::Engine& engine, const Gui& gui, const UiView& ui, const DrivingControls& controls,
                   const InputRouter& input, const AudioMixer& mixer, Settings& settings, Window& window)
    : engine_(engine),
      gui_(gui),
      ui_(ui),
      controls_(controls),
      input_(input),
      mixer_(mixer),
      settings_(settings),
      window_(window) {}

void Overlays::set_help(bool on) {
    if (on == help_) return;
    help_ = on;
    if (on) {
        // A race stops while the player reads; it goes on when the help closes.
        if (controls_.in_level() && engine_.time_scale() > 0) {
            paused_scale_ = engine_.time_scale();
            engine_.set_time_scale(0);
            help_paused_ = true;
        }
    } else if (help_paused_) {
        if (engine_.time_scale() == 0) engine_.set_time_scale(paused_scale_);
        help_paused_ = false;
    }
}

void Overlays::show_toast(std::string text, double seconds) {
    toast_text_ = std::move(text);
    toast_since_ = engine_.real_time();
    toast_length_ = seconds;
    toast_from_bridge_ = false;
}

bool Overlays::toast_rect(Box& out) const {
    if (!toast_drawn_) return false;
    out = toast_box_;
    return true;
}

void Overlays::draw(const Box& area, const Figures& figures) {
    draw_toast(area);
    draw_help(area, figures);
}

void Overlays::draw_toast(const Box& area) {
    toast_drawn_ = false;
    auto* bridge = dynamic_cast<bl::DesktopJavaBridge*>(engine_.service<bl::JavaBridge>());
    if (bridge) {
        const auto& toast = bridge->toast();
        if (toast && toast->serial != toast_serial_) {
            toast_serial_ = toast->serial;
            toast_since_ = engine_.real_time();
            toast_length_ = toast->length == 0 ? kToastShort : kToastLong;
            toast_text_ = toast->message;
            toast_from_bridge_ = true;
        }
        // A toast the helper cancelled goes at once.
        if (!toast && toast_from_bridge_) {
            toast_since_ = -1;
            toast_from_bridge_ = false;
        }
    }
    if (toast_since_ < 0) return;
    const double shown = engine_.real_time() - toast_since_;
    if (shown > toast_length_) return;
    const float s = ui_scale(area);
    const float alpha = static_cast<float>(std::clamp((toast_length_ - shown) / 0.3, 0.0, 1.0));  // fades out
    const float px = 24 * s;
    const float wrap = area.width() * 0.7f;
    ImFont* f = gui_.font_for(px);
    ImVec2 sz = f->CalcTextSizeA(px, wrap, wrap, toast_text_.c_str());
    const float bw = sz.x + 48 * s, bh = sz.y + 24 * s;
    // Where nothing of the game's UI is: low in the safe area if that is
    // free, else high, else the middle; failing that, where no button is.
    std::vector<DrawnRect> buttons;
    ui_.pressable(buttons);
    std::vector<Box> drawn;
    ui_.occupied(drawn);
    constexpr float kRows[] = {0.84f, 0.16f, 0.5f, 0.3f, 0.7f};
    auto row = [&](float at) { return Box::centred(area.cx(), area.y0 + area.height() * at, bw, bh); };
    auto free_of_buttons = [&](const Box& c) {
        return std::none_of(buttons.begin(), buttons.end(),
                            [&](const DrawnRect& r) { return r.box.overlaps(c); });
    };
    auto free_of_all = [&](const Box& c) {
        return std::none_of(drawn.begin(), drawn.end(), [&](const Box& d) { return d.overlaps(c); });
    };
    Box b = row(kRows[0]);
    bool placed = false;
    for (float at : kRows)
        if (!placed && free_of_all(row(at))) b = row(at), placed = true;
    for (float at : kRows)
        if (!placed && free_of_buttons(row(at))) b = row(at), placed = true;
    toast_box_ = b;
    toast_drawn_ = true;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled({b.x0, b.y0}, {b.x1, b.y1}, IM_COL32(30, 30, 34, static_cast<int>(220 * alpha)),
                      bh / 2);
    dl->AddText(f, px, {b.cx() - sz.x / 2, b.cy() - sz.y / 2},
                IM_COL32(255, 255, 255, static_cast<int>(255 * alpha)), toast_text_.c_str(), nullptr, wrap);
}

void Overlays::draw_help(const Box& area, const Figures& figures) {
    if (!help_) return;
    // Inside the safe area, like the game's own dialogs: a banner never hides its foot.
    ImGui::SetNextWindowPos({area.cx(), area.cy()}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::SetNextWindowSizeConstraints({std::min(560.0f, area.width() * 0.9f), 0},
                                        {std::min(640.0f, area.width() * 0.95f), area.height() * 0.94f});
    bool open = true;
    if (!ImGui::Begin("Brisklane - help (F1 or Escape closes it)", &open,
                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                          ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::End();
        if (!open) set_help(false);
        return;
    }
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    help_box_ = {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
    auto row = [](const char* what, const std::string& keys) {
        ImGui::TextUnformatted(what);
        ImGui::SameLine(190);
        ImGui::TextUnformatted(keys.c_str());
    };
    ImGui::TextColored({1.0f, 0.7f, 0.2f, 1}, "KEYS");
    for (int a = 0; a < action_count; ++a) {
        const auto act = static_cast<Action>(a);
        row(act == Action::pause ? "pause / resume" : action_word(act), input_.keys_of(act));
    }
    row("menus", "arrows or Tab move, Enter presses");
    row("back", "Escape (in the garage: quit)");
    row("reset car", "R");
    row("help", "F1 (pauses a race)");
    row("full screen", "F11");
    ImGui::TextColored({1.0f, 0.7f, 0.2f, 1}, "STEERING");
    ImGui::TextUnformatted(controls_.steering_hint(input_.controller_connected()).c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped(
        "The control scheme is chosen in the pause menu; the keys in %s of the data directory.",
        settings_file_name);
    ImGui::PopStyleColor();
    ImGui::Separator();
    ImGui::TextColored({1.0f, 0.7f, 0.2f, 1}, "SETTINGS");
    ImGui::SliderFloat("master volume", &settings_.master_volume, 0.0f, 1.0f, "%.2f");
    bool fs = window_.fullscreen();
    if (ImGui::Checkbox("full screen", &fs)) {
        window_.set_fullscreen(fs);
        settings_.fullscreen = fs;
    }
    ImGui::Separator();
    if (input_.controller_connected())
        ImGui::TextDisabled("controller: %s", input_.controller_name().c_str());
    if (const SceneRenderer::Stats* st = figures.stats) {
        ImGui::TextDisabled("%.0f fps, %d draws, %zu shapes (%zu culled), %zu particles, sound: %s",
                            figures.fps, st->draw_calls, st->instances, st->culled, st->particles,
                            mixer_.driver().c_str());
        ImGui::TextDisabled("quality %s: the world at %dx%d", figures.high_quality ? "HIGH" : "LOW",
                            st->world_width, st->world_height);
    }
    ImGui::TextDisabled("%s", window_.renderer_name().c_str());
    ImGui::End();
    if (!open) set_help(false);
}

}  // namespace desktop
