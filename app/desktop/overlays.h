#pragma once

#include <cstdint>
#include <string>

#include "app/desktop/scene_renderer.h"
#include "app/desktop/ui_layout.h"

namespace bl {
class Engine;
}

namespace desktop {

class AudioMixer;
class DrivingControls;
class Gui;
class InputRouter;
class UiView;
class Window;
struct Settings;

/// What the window draws over the game: the help (F1), which pauses a race
/// while it is shown, and toasts, the front end's own and those of the
/// Android helper's stand-in, placed where the game's UI is not.
class Overlays {
public:
    static constexpr double kToastShort = 2.0, kToastLong = 3.5;  // seconds, as Android shows them

    Overlays(bl::Engine& engine, const Gui& gui, const UiView& ui, const DrivingControls& controls,
             const InputRouter& input, const AudioMixer& mixer, Settings& settings, Window& window);

    void set_help(bool on);
    bool help() const { return help_; }
    /// Where the help was drawn in the last picture.
    const Box& help_box() const { return help_box_; }
    /// A toast of the front end's own, for `seconds` (as long as a long Android toast by default).
    void show_toast(std::string text, double seconds = kToastLong);

    /// The figures the help's foot shows.
    struct Figures {
        double fps = 0;
        const SceneRenderer::Stats* stats = nullptr;
        bool high_quality = false;
    };
    /// Draws the toast, then the help if it is shown, inside `area` (the
    /// part of the window the game's UI keeps to), after the game's UI.
    void draw(const Box& area, const Figures& figures);

    /// The toast on screen in the last picture, or empty.
    std::string toast_shown() const { return toast_drawn_ ? toast_text_ : std::string(); }
    /// Where that toast was drawn, false when none was.
    bool toast_rect(Box& out) const;

private:
    void draw_toast(const Box& area);
    void draw_help(const Box& area, const Figures& figures);

    bl::Engine& engine_;
    const Gui& gui_;
    const UiView& ui_;
    const DrivingControls& controls_;
    const InputRouter& input_;
    const AudioMixer& mixer_;
    Settings& settings_;
    Window& window_;
    bool help_ = false;
    bool help_paused_ = false;  // the help set the time scale to 0
    float paused_scale_ = 1;
    Box help_box_;
    // The toast: its text, when it showed and for how long.
    std::string toast_text_;
    double toast_since_ = -1;
    double toast_length_ = 0;
    // The Android helper's stand-in's last toast: its serial, and whether it is the one on screen.
    std::uint64_t toast_serial_ = 0;
    bool toast_from_bridge_ = false;
    bool toast_drawn_ = false;
    Box toast_box_;
};

}  // namespace desktop
