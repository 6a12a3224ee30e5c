/*
 * Draws the help card and the toasts over the game with ImGui, and stops a race while the card is
 * open. set_help and show_toast only change members; draw turns those into a picture each frame,
 * and takes in the Java bridge's toasts on the way. It also records where the toast and the card
 * ended up, so toast_rect and help_box answer for the last draw. The card's slider and checkbox
 * write to the shared settings, and its button closes the card through set_help.
 */
#include "app/desktop/overlays.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <string>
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

// A call that changes nothing returns at once, so the time scale is looked at only when the help
// really opens or closes.
void Overlays::set_help(bool on) {
    if (on == help_) return;
    help_ = on;
    if (on) {
        // A race stops while the player reads; it goes on when the help closes.
        if (controls_.in_level() && engine_.time_scale() > 0) {
            // The scale is saved before it is set to 0, or closing would have only 0 to put back.
            // A race already at 0 never gets here: help_paused_ stays false, and closing the help
            // leaves that race stopped.
            paused_scale_ = engine_.time_scale();
            engine_.set_time_scale(0);
            help_paused_ = true;
        }
    } else if (help_paused_) {
        // Only a scale that is still 0 is put back; if something else changed it while the help
        // was open, the newer value stays.
        if (engine_.time_scale() == 0) engine_.set_time_scale(paused_scale_);
        help_paused_ = false;
    }
}

void Overlays::show_toast(std::string text, double seconds) {
    toast_text_ = std::move(text);
    toast_since_ = engine_.real_time();
    toast_length_ = seconds;
    // With the flag cleared, the bridge having no toast no longer ends this one in draw_toast.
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
    // Cleared first, so that each early return below leaves toast_rect and toast_shown saying that
    // there is none.
    toast_drawn_ = false;
    // The cast gives null when the engine's bridge is of another kind; then only toasts from
    // show_toast appear.
    auto* bridge = dynamic_cast<bl::DesktopJavaBridge*>(engine_.service<bl::JavaBridge>());
    if (bridge) {
        const auto& toast = bridge->toast();
        // The serial tells a new toast from the one already taken, even when the text is the same.
        // Without it the start time would be renewed each frame and the toast would never run out.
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
    // A negative start means no toast: the state at first and after a cancelled one.
    if (toast_since_ < 0) return;
    const double shown = engine_.real_time() - toast_since_;
    if (shown > toast_length_) return;
    const float s = ui_scale(area);
    // Opaque until the last 0.3 seconds, then linear: a toast of 3.5 seconds is at 0.15 / 0.3 =
    // 0.5 when 3.35 have passed.
    const float alpha = static_cast<float>(std::clamp((toast_length_ - shown) / 0.3, 0.0, 1.0));  // fades out
    const float px = 24 * s;
    const float wrap = area.width() * 0.7f;
    ImFont* f = gui_.font_for(px);
    ImVec2 sz = f->CalcTextSizeA(px, wrap, wrap, toast_text_.c_str());
    // The margins are 24 units at each side and 12 above and below, before scaling.
    const float bw = sz.x + 48 * s, bh = sz.y + 24 * s;
    // Where nothing of the game's UI is: low in the safe area if that is
    // free, else high, else the middle; failing that, where no button is.
    std::vector<DrawnRect> buttons;
    ui_.pressable(buttons);
    std::vector<Box> drawn;
    ui_.occupied(drawn);
    constexpr float kRows[] = {0.84f, 0.16f, 0.5f, 0.3f, 0.7f};
    // A candidate box, centred across the area, with its middle at the fraction `at` of the
    // height: 0.84 of an area 1000 high puts it 840 below the top.
    auto row = [&](float at) { return Box::centred(area.cx(), area.y0 + area.height() * at, bw, bh); };
    auto free_of_buttons = [&](const Box& c) {
        return std::none_of(buttons.begin(), buttons.end(),
                            [&](const DrawnRect& r) { return r.box.overlaps(c); });
    };
    auto free_of_all = [&](const Box& c) {
        return std::none_of(drawn.begin(), drawn.end(), [&](const Box& d) { return d.overlaps(c); });
    };
    // The low row is also the last resort, kept when both passes below find no free row.
    Box b = row(kRows[0]);
    bool placed = false;
    for (float at : kRows)
        if (!placed && free_of_all(row(at))) b = row(at), placed = true;
    // Does something only if the first pass placed nothing, since both share `placed`. Here the
    // toast may cover drawn UI, but not a button.
    for (float at : kRows)
        if (!placed && free_of_buttons(row(at))) b = row(at), placed = true;
    toast_box_ = b;
    toast_drawn_ = true;
    // The foreground list is painted over ImGui's windows, so the toast lies on top of the help
    // card although it is drawn before it.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled({b.x0, b.y0}, {b.x1, b.y1}, IM_COL32(30, 30, 34, static_cast<int>(220 * alpha)),
                      bh / 2);
    dl->AddText(f, px, {b.cx() - sz.x / 2, b.cy() - sz.y / 2},
                IM_COL32(255, 255, 255, static_cast<int>(255 * alpha)), toast_text_.c_str(), nullptr, wrap);
}

namespace {
constexpr ImU32 kHeading = IM_COL32(250, 160, 40, 255);  // the orange of the game's buttons
constexpr ImU32 kText = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kQuiet = IM_COL32(175, 182, 196, 255);
constexpr ImU32 kFaint = IM_COL32(130, 136, 150, 255);

/// Text as the game's UI draws it, in `colour` over a soft shadow, at `at`
/// (window pixels), wrapped at `wrap` pixels when it is above 0; returns its height.
float shadowed(ImFont* font, float px, ImVec2 at, const std::string& text, ImU32 colour, float wrap = 0) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The shadow is offset by 6% of the text size but at least a pixel: 1.2 at 20 pixels, 1 at 14.
    // The height returned leaves it out.
    const float off = std::max(1.0f, px * 0.06f);
    dl->AddText(font, px, {at.x + off, at.y + off}, IM_COL32(0, 0, 0, 140), text.c_str(), nullptr, wrap);
    dl->AddText(font, px, at, colour, text.c_str(), nullptr, wrap);
    return font->CalcTextSizeA(px, FLT_MAX, wrap, text.c_str()).y;
}

/// Lays out lines from the window's cursor down: each call takes one line
/// (or a wrapped block) and moves the cursor under it.
struct Lines {
    ImFont* font;
    float px, gap;
    // Draws at the cursor, `x` to the right, and returns the height without moving the cursor, so
    // several calls can fill the columns of one row.
    float text(const std::string& t, ImU32 colour, float x = 0, float wrap = 0) const {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        return shadowed(font, px, {p.x + x, p.y}, t, colour, wrap);
    }
    // Moves the cursor down, by the height plus the gap exactly, because draw_help sets the item
    // spacing to 0.
    void next(float height) const { ImGui::Dummy({1, height + gap}); }
};
}  // namespace

void Overlays::draw_help(const Box& area, const Figures& figures) {
    if (!help_) return;
    // A dialog of the game's own: the picture dimmed under it, a dark card
    // inside the safe area (a banner never hides its foot), bold white text
    // with orange headings, and an orange button that closes it.
    const float s = std::max(ui_scale(area), 0.4f);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The background list lies behind ImGui's windows, so this dims the picture but not the card.
    ImGui::GetBackgroundDrawList()->AddRectFilled({0, 0}, display, IM_COL32(5, 8, 13, 150));
    const float px = 20 * s, title_px = 40 * s, small_px = 14 * s;
    ImFont* font = gui_.font_for(px);
    ImFont* title_font = gui_.font_for(title_px);
    const Lines lines{font, px, 6 * s};

    ImGui::SetNextWindowPos({area.cx(), area.cy()}, ImGuiCond_Always, {0.5f, 0.5f});
    // The height of 0 lets the card fit its content. The width is fixed: at s = 1 in an area 800
    // wide it is min(880, 768) = 768.
    ImGui::SetNextWindowSize({std::min(880 * s, area.width() * 0.96f), 0});
    // These come before Begin, which reads the window's padding and rounding. The seven variables
    // and the one colour are popped after End; a push added here needs its count raised there.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {30 * s, 20 * s});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {10 * s, 4 * s});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabRounding, 8 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 16 * s);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4{0.05f, 0.07f, 0.12f, 0.96f});
    ImGui::Begin("help", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings);
    // ImGui's own widgets (the slider's figure) at the card's text size.
    ImGui::PushFont(font);
    // ImGui multiplies the font's own size by the global and the window scale, so the division
    // leaves small_px: a 32 pixel font at a global scale of 0.5 gets 14 / 16 = 0.875 when s = 1.
    // Text drawn through `lines` passes its own size and is not affected.
    ImGui::SetWindowFontScale(small_px / (font->FontSize * ImGui::GetIO().FontGlobalScale));
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    const float inner = ImGui::GetContentRegionAvail().x;
    // Column offsets from the left edge. With the full 880 at s = 1, inner is 820 and half 410;
    // the keys stand at 200 on the left and at 410 + 160 = 570 on the right.
    const float half = inner / 2, keys_at = 200 * s;

    const std::string title = "HELP";
    const float title_w = title_font->CalcTextSizeA(title_px, FLT_MAX, 0, title.c_str()).x;
    {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        lines.next(shadowed(title_font, title_px, {p.x + (inner - title_w) / 2, p.y}, title, kText));
    }

    // The driving keys on the left, the rest on the right.
    lines.text("DRIVING", kHeading);
    lines.next(lines.text("EVERYWHERE", kHeading, half));
    struct Row {
        std::string what, keys;
    };
    std::vector<Row> left, right = {{"MENUS", "arrows / Tab, Enter"}, {"BACK", "Escape"},
                                    {"QUIT", "Escape in the garage"}, {"RESET CAR", "R"},
                                    {"HELP", "F1 (pauses a race)"},   {"FULL SCREEN", "F11"}};
    for (int a = 0; a < action_count; ++a) {
        const auto act = static_cast<Action>(a);
        std::string what = act == Action::pause ? "PAUSE / RESUME" : action_word(act);
        // The lambda takes an unsigned char because toupper is undefined for negative values.
        std::transform(what.begin(), what.end(), what.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        left.push_back({std::move(what), input_.keys_of(act)});
    }
    // Runs to the end of the longer list; the shorter one leaves its half of the row blank.
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size()) {
            lines.text(left[i].what, kText);
            lines.text(left[i].keys, kQuiet, keys_at);
        }
        if (i < right.size()) {
            lines.text(right[i].what, kText, half);
            lines.text(right[i].keys, kQuiet, half + keys_at * 0.8f);
        }
        lines.next(px);
    }

    lines.next(4 * s);
    lines.next(lines.text("STEERING", kHeading));
    lines.next(lines.text(controls_.steering_hint(input_.controller_connected()), kText));
    lines.next(lines.text(std::string("The control scheme and the quality are in the menu's SETTINGS and in "
                                      "the pause menu; the keys in ") +
                              settings_file_name + " of the data directory.",
                          kQuiet, 0, inner));

    lines.next(4 * s);
    lines.next(lines.text("SETTINGS", kHeading));
    // Read after the font scale is set, since it is the text height plus the frame padding: 14 + 2
    // * 4 = 22 at s = 1, which moves the 20 pixel labels down by 1 to line up with the widgets.
    const float widget_h = ImGui::GetFrameHeight();
    const float text_dy = std::max(0.0f, (widget_h - px) / 2);
    // Draws the label, then leaves the cursor in the keys' column, where the widget that follows
    // is placed.
    auto setting = [&](const char* what) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        shadowed(font, px, {p.x, p.y + text_dy}, what, kText);
        ImGui::SetCursorScreenPos({p.x + keys_at, p.y});
    };
    setting("MASTER VOLUME");
    ImGui::SetNextItemWidth(half - keys_at);
    ImGui::SliderFloat("##volume", &settings_.master_volume, 0.0f, 1.0f, "%.2f");
    // The slider has already moved the cursor under itself; this adds only the gap.
    lines.next(0);
    setting("FULL SCREEN");
    // Asked of the window each frame, not of the setting, so the box shows the state the window
    // reports.
    bool fs = window_.fullscreen();
    if (ImGui::Checkbox("##fullscreen", &fs)) {
        window_.set_fullscreen(fs);
        settings_.fullscreen = fs;
    }
    lines.next(8 * s);

    // The way out, as the game's dialogs offer it.
    const float bw = 280 * s, bh = 56 * s;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (inner - bw) / 2));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // ImGui handles only the click and the hover here. The face is drawn afterwards because its
    // look depends on the state of this item.
    const bool close = ImGui::InvisibleButton("close", {bw, bh});
    // Active is tested first, since a button held under the mouse is usually hovered as well.
    const ButtonLook look = ImGui::IsItemActive()    ? ButtonLook::pressed
                            : ImGui::IsItemHovered() ? ButtonLook::hovered
                                                     : ButtonLook::normal;
    const Box face{at.x, at.y, at.x + bw, at.y + bh};
    const float sink = draw_button_face(ImGui::GetWindowDrawList(), face, s, look);
    const std::string label = "CLOSE  (F1 / ESC)";
    const ImVec2 label_size = font->CalcTextSizeA(px, FLT_MAX, 0, label.c_str());
    shadowed(font, px, {face.cx() - label_size.x / 2, face.cy() - label_size.y / 2 + sink}, label, kText);
    ImGui::SetCursorScreenPos({at.x - (inner - bw) / 2, at.y + bh});
    lines.next(8 * s);

    // What a player reporting a problem can quote.
    const Lines foot{font, small_px, 2 * s};
    std::string figures_line;
    if (input_.controller_connected())
        foot.next(foot.text("controller: " + input_.controller_name(), kFaint));
    // Without figures from the renderer the line is left out.
    if (const SceneRenderer::Stats* st = figures.stats) {
        char line[256];
        std::snprintf(
            line, sizeof line,
            "%.0f fps, %d draws, %zu shapes (%zu culled), %zu particles, sound: %s; quality %s: the "
            "world at %dx%d",
            figures.fps, st->draw_calls, st->instances, st->culled, st->particles, mixer_.driver().c_str(),
            figures.high_quality ? "HIGH" : "LOW", st->world_width, st->world_height);
        foot.next(foot.text(line, kFaint, 0, inner));
    }
    foot.next(foot.text(window_.renderer_name(), kFaint, 0, inner));
    // The card's size follows its content a frame late; where it ends is known now.
    help_box_ = {pos.x, pos.y, pos.x + size.x, ImGui::GetCursorScreenPos().y + 20 * s};
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(7);
    // Acted on after End, so the card is complete in the frame of the click and gone from the
    // next.
    if (close) set_help(false);
}

}  // namespace desktop
