#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/desktop/ad_view.h"
#include "app/desktop/audio_mixer.h"
#include "app/desktop/cue_sounds.h"
#include "app/desktop/driving_controls.h"
#include "app/desktop/effects.h"
#include "app/desktop/gui.h"
#include "app/desktop/input_focus.h"
#include "app/desktop/input_router.h"
#include "app/desktop/overlays.h"
#include "app/desktop/probes.h"
#include "app/desktop/saving_watcher.h"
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
}

namespace desktop {

class Window;

/// The desktop game around one app: input in, one engine frame, sound and
/// links out, then the picture: the 3D scene, the game's UI, the driving
/// controls, the advertisements and the overlays.
///
/// A frame goes: events (`handle`), `step(dt)` (the clicks and advertisement
/// actions of the last picture, the driving input, `engine.run_frame`, sound,
/// links), then `render`. Button handlers thus run between engine frames,
/// never while the UI walks the objects.
///
/// Each concern is a part of its own: who hears the keys and where the focus
/// goes (InputFocus), the help and the toasts (Overlays), the notice that
/// progress is not saved (SavingWatcher), the cue sounds (CueSounds), and
/// what checks and the benchmark read and steer (Probes).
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
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    /// Handles one SDL event; false when it asks to quit (the window closed).
    /// The keys go as InputFocus says.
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
    const SceneRenderer::Stats& render_stats() const { return renderer_->stats(); }
    /// The picture's quality: the player's stored choice (high when the game
    /// stored 1, else low), unless a check or the benchmark chose one.
    RenderQuality quality() const;
    bool high_quality() const;
    std::string audio_driver() const { return mixer_.driver(); }
    const std::string& font_source() const { return gui_->font_source(); }
    /// Lines worth telling the player once (settings trouble, no audio).
    std::vector<std::string>& notes() { return notes_; }
    /// What checks and the benchmark read and steer.
    Probes& probes() { return probes_; }
    /// The device's tilt, -1 left .. 1 right, for the tilt scheme (see InputRouter).
    void set_device_tilt(float tilt) { input_.set_device_tilt(tilt); }
    const Probes& probes() const { return probes_; }

    struct Key {
        explicit Key() = default;
    };
    FrontEnd(Key, app::App& app, Window& window, Settings& settings, const Config& config);

private:
    void feed_driving();
    void open_links();
    void watch_saving();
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
    Box area_;  // the part of the window the game's UI keeps to, as last drawn
    Overlays overlays_;
    InputFocus focus_;
    Probes probes_;
    SavingWatcher saving_;
    CueSounds cues_;
    Effects effects_;
    std::vector<bl::SceneObject*> objects_;
    std::vector<const bl::SceneObject*> hidden_;
    std::vector<std::string> notes_;
    std::array<std::pair<std::string_view, std::string>, 4> drive_caps_;  // object name, its key cap
    double last_dt_ = 1.0 / 60;
    double fps_ = 60;
    bool closed_ = false;
};

}  // namespace desktop
