#pragma once

#include <array>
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
        bool open_links = true;  ///< hand opened links to xdg-open (off in checks)
    };
    /// Null with `why` when the renderer cannot start.
    static std::unique_ptr<FrontEnd> create(app::App& app, Window& window, Settings& settings, Config config,
                                            std::string& why);
    ~FrontEnd();

    /// Handles one SDL event; false when it asks to quit (the window closed).
    bool handle(const SDL_Event& e);
    /// One frame of `real_dt` seconds.
    void step(double real_dt);
    /// Draws the frame into the bound frame buffer of `width` x `height` pixels.
    void render(int width, int height);
    /// The player asked to leave (the window closed, or the game quit).
    bool quit() const;
    /// The help overlay (F1).
    void set_help(bool on) { help_ = on; }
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
    /// Moves the mouse to (x, y) in window units and presses or releases its
    /// left button, as SDL would report it.
    void mouse_at(float x, float y, bool down);
    /// Lines worth telling the player once (settings trouble, no audio).
    std::vector<std::string>& notes() { return notes_; }

    struct Key {
        explicit Key() = default;
    };
    FrontEnd(Key, app::App& app, Window& window, Settings& settings, Config config);

private:
    void feed_driving();
    void draw_help(float w, float h);
    void draw_toast(float w, float h);
    void open_links();
    void play_cues();

    app::App& app_;
    Window& window_;
    Settings& settings_;
    Config config_;
    std::unique_ptr<Gui> gui_;
    std::unique_ptr<SceneRenderer> renderer_;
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
    std::string toast_text_;
};

}  // namespace desktop
