#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/ad_view.h"
#include "app/desktop/audio_mixer.h"
#include "app/desktop/driving_controls.h"
#include "app/desktop/effects.h"
#include "app/desktop/gui.h"
#include "app/desktop/input_router.h"
#include "app/desktop/scene_renderer.h"
#include "app/desktop/settings.h"
#include "app/desktop/texture_cache.h"
#include "app/desktop/ui_view.h"
#include "app/desktop/url_opener.h"

union SDL_Event;

namespace app {
class App;
}
namespace bl {
class SceneObject;
class DrivingInput;
}  // namespace bl

namespace desktop {

class Window;

/// The desktop game around one app: input in, one engine frame, sound and
/// links out, then the picture: the 3D scene, the game's UI, the driving
/// controls, the advertisements, toasts and the help overlay.
///
/// A frame goes: events (`handle`), `step(dt)` (the clicks and advertisement
/// actions of the last picture, the driving input, `engine.run_frame`, sound,
/// links), then `render`. Button handlers thus run between engine frames,
/// never while the UI walks the objects.
class FrontEnd {
public:
    struct Config {
        bool audio = true;
        /// The program that opens links (checks give one that does not exist:
        /// a link then shows the toast a player without an opener would see).
        std::string opener = "xdg-open";
    };
    /// Null with `why` when the renderer cannot start.
    static std::unique_ptr<FrontEnd> create(app::App& app, Window& window, Settings& settings,
                                            const Config& config, std::string& why);
    ~FrontEnd();

    /// Handles one SDL event; false when it asks to quit (the window closed).
    ///
    /// Keys are the window's before they are the game's: the help and a
    /// full-screen advertisement take them first (Escape closes either), then
    /// a button on screen whose shortcut answers the key (Escape and P pause
    /// and resume, Escape goes back a screen and closes a dialog). Outside a
    /// race, or while a panel or dialog is up, the arrows and Tab move the
    /// focus and Enter presses it, and keys no button takes stay away from
    /// what lies under the dialog. Everything else reaches the game.
    bool handle(const SDL_Event& e);
    /// Hands the game what the player pressed since the last frame (clicks,
    /// an advertisement's close); step() does this first.
    void deliver();
    /// One frame of `real_dt` seconds.
    void step(double real_dt);
    /// Draws the frame into the bound frame buffer of `width` x `height` pixels.
    void render(int width, int height);
    /// The player asked to leave (the window closed, or the game quit).
    bool quit() const;
    /// The help overlay (F1). It pauses a race while it is shown.
    void set_help(bool on);
    bool help() const { return help_; }
    /// Holds the accelerator (the benchmark drives with it).
    void hold_accelerator(bool on) { bench_throttle_ = on; }
    /// Lets `pilot` set the driving input each frame
    /// instead of the devices; empty gives the devices back.
    void set_pilot(std::function<void(bl::DrivingInput&)> pilot) { pilot_ = std::move(pilot); }
    const SceneRenderer::Stats& render_stats() const { return renderer_->stats(); }
    /// The picture's quality: the player's stored choice (high when the game
    /// stored 1, else low), unless a check or the benchmark chose one.
    RenderQuality quality() const;
    bool high_quality() const;
    void choose_quality(std::optional<bool> high) { quality_choice_ = high; }
    std::string audio_driver() const { return mixer_.driver(); }
    const std::string& font_source() const { return gui_->font_source(); }
    /// The centre, in window units, of where the named object's UI was drawn
    /// in the picture just rendered (ask before the next step: a step may
    /// destroy what was drawn); false when it was not drawn.
    bool drawn_centre(std::string_view name, float& x, float& y) const;
    /// Everything the player can press in the picture just rendered, one
    /// rect each, in window units: the game's buttons that nothing covers,
    /// the steering wheel, an advertisement's close button, the help.
    std::vector<DrawnRect> pressable() const;
    /// Where the named object's UI was drawn in the picture just rendered, false when it was not.
    bool drawn_rect(std::string_view name, Box& out) const { return ui_->rect_of(name, out); }
    /// The first banner of the picture just rendered, false when none showed.
    bool banner_rect(Box& out) const { return ads_->banner_rect(out); }
    /// The part of the window the game's UI kept to in that picture.
    const Box& safe_area() const { return area_; }
    /// The toast on screen in that picture, or empty.
    std::string toast_shown() const;
    /// Where that toast was drawn, false when none was.
    bool toast_rect(Box& out) const {
        if (!toast_drawn_) return false;
        out = toast_box_;
        return true;
    }
    /// The button the keyboard's focus is on, or empty.
    std::string focused() const { return ui_->focused(); }
    /// The on-screen driving buttons are off the screen: the player drives with keys or a pad.
    bool driving_by_keys() const;
    /// Moves the mouse to (x, y) in window units and presses or releases its
    /// left button, as SDL would report it.
    void mouse_at(float x, float y, bool down);
    /// Lines worth telling the player once (settings trouble, no audio).
    std::vector<std::string>& notes() { return notes_; }

    struct Key {
        explicit Key() = default;
    };
    FrontEnd(Key, app::App& app, Window& window, Settings& settings, const Config& config);

private:
    /// What a key press does before the game sees it; true when it was taken.
    bool take_key(int sdl_key, bool shift, bool repeat);
    /// The same for a game controller's button.
    bool take_pad_button(int button);
    /// The UI listens to the arrows and Enter: outside a race, or under a panel.
    bool menu_keys() const;
    void pointer_activity();
    void driving_activity();
    /// A toast of the front end's own, for `seconds` (as long as a long Android toast by default).
    void show_toast(std::string text, double seconds = 3.5);
    void feed_driving();
    void draw_help(float w, float h);
    void draw_toast(float w, float h);
    /// Notices when progress stops (or starts again) being saved, and says so in a toast.
    void watch_saving();
    void open_links();
    void play_cues();
    void fill_hints();

    app::App& app_;
    Window& window_;
    Settings& settings_;
    Config config_;
    std::unique_ptr<Gui> gui_;
    std::shared_ptr<SceneRenderer> renderer_;  // shared with the scene-switch hook, which outlives it
    TextureCache textures_;
    std::unique_ptr<UiView> ui_;
    std::unique_ptr<DrivingControls> controls_;
    std::unique_ptr<AdView> ads_;
    AudioMixer mixer_;
    InputRouter input_;
    UrlOpener opener_;
    std::vector<bl::SceneObject*> objects_;
    std::vector<const bl::SceneObject*> hidden_;
    std::vector<std::string> notes_;
    std::vector<int> swallowed_keys_;  // SDL keys whose press the window took: their release is its too
    std::uint32_t swallowed_pad_ = 0;  // the same for controller buttons, a bit each
    Box area_;
    Box help_box_;
    Box toast_box_;
    bool help_paused_ = false;  // the help set the time scale to 0
    float paused_scale_ = 1;
    // Which device drives: pointers show the on-screen driving buttons, keys
    // and pads hide them a moment after they start to drive.
    bool keys_driving_ = false;
    double keys_since_ = 0;
    float mouse_x_ = -1, mouse_y_ = -1;
    float mouse_travel_ = 0;
    std::array<bool, 6> cue_on_{};  // which cue objects were shown in the last picture
    bool help_ = false;
    bool closed_ = false;
    bool bench_throttle_ = false;
    std::function<void(bl::DrivingInput&)> pilot_;
    std::optional<bool> quality_choice_;
    Effects effects_;
    double last_dt_ = 1.0 / 60;
    double fps_ = 60;
    // A toast of the Android helper's stand-in: its serial and when it showed.
    std::uint64_t toast_serial_ = 0;
    double toast_since_ = -1;
    double toast_length_ = 0;
    std::string toast_text_;
    bool toast_drawn_ = false;
    bool toast_from_bridge_ = false;
    // Why progress cannot be saved, as last seen, and since when it shows.
    std::string saving_problem_;
    double saving_since_ = -1;
    double saving_checked_ = -1e9;
};

}  // namespace desktop
