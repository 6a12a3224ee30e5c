#include "app/desktop/front_end.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <iostream>

#include "app/core/app.h"
#include "app/desktop/window.h"
#include "game/state/pref_keys.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/render/mesh_shape.h"
#include "platform/ui/ui.h"

namespace desktop {

std::unique_ptr<FrontEnd> FrontEnd::create(app::App& app, Window& window, Settings& settings,
                                           const Config& config, std::string& why) {
    auto fe = std::make_unique<FrontEnd>(Key{}, app, window, settings, config);
    fe->renderer_ = SceneRenderer::create(why);
    if (!fe->renderer_) return nullptr;
    // Every program is built (the UI's too): the shader compiler's own
    // tables, 6 MiB of them, are given back. A program built later would only
    // build them again.
    glReleaseShaderCompiler();
    // The driver's code for every way of drawing is built before the first
    // frame of the first scene entered once a picture is up: in the load of
    // a level, not in its countdown (the game's first scene waits for
    // nothing, as it is the start's).
    app.engine().on_scene_switch(
        [renderer = std::weak_ptr<SceneRenderer>(fe->renderer_)](const std::string&) {
            if (auto r = renderer.lock(); r && r->frames() > 0 && !r->primed()) r->prime();
        });
    return fe;
}

FrontEnd::FrontEnd(Key, app::App& app, Window& window, Settings& settings, const Config& config)
    : app_(app),
      window_(window),
      settings_(settings),
      config_(config),
      gui_(std::make_unique<Gui>(window.sdl(), window.gl_context())),
      ui_(std::make_unique<UiView>(app.engine().registry(), textures_, *gui_)),
      controls_(std::make_unique<DrivingControls>(app.engine().registry())),
      ads_(std::make_unique<AdView>(*gui_)),
      opener_(config.opener),
      overlays_(app.engine(), *gui_, *ui_, *controls_, input_, mixer_, settings, window),
      focus_(app.engine(), window, settings, input_, *ui_, *ads_, *controls_, overlays_),
      probes_(*ui_, *ads_, *controls_, overlays_, focus_, area_) {
    input_.bind(settings);
    // The first countdowns' key caps (the scene's say what a fresh install binds).
    drive_caps_ = {
        {{"DriveHint_SteerKey", input_.cap_of(Action::left, 1) + " / " + input_.cap_of(Action::right, 1)},
         {"DriveHint_GasKey", input_.cap_of(Action::accelerate)},
         {"DriveHint_BrakeKey", input_.cap_of(Action::brake)},
         {"DriveHint_PauseKey", input_.cap_of(Action::pause)}}};
    objects_.reserve(1024);
    hidden_.reserve(16);
    if (config.audio) {
        std::string note;
        mixer_.open(note);
        if (!note.empty()) notes_.push_back(note);
    }
    // A window's ad network takes its time and does not always fill, as a real one.
    if (app.options().interactive)
        if (auto* net = app.engine().service<bl::ads::AdNetwork>()) {
            net->settings.fill = bl::ads::AdNetwork::FillMode::simulated;
            net->settings.fill_rate = settings.ad_fill_rate;
            net->settings.latency = settings.ad_latency;
        }
}

FrontEnd::~FrontEnd() = default;

bool FrontEnd::quit() const { return closed_ || app_.engine().quit_requested(); }

bool FrontEnd::handle(const SDL_Event& e) {
    gui_->handle(e);
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        closed_ = true;
        return false;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
        !window_.fullscreen()) {
        // The settings keep what the window can be; a size made from outside may be more.
        settings_.window_width = std::clamp(e.window.data1, 160, window_.size_cap());
        settings_.window_height = std::clamp(e.window.data2, 120, window_.size_cap());
    }
    focus_.handle(e);
    return true;
}

void FrontEnd::feed_driving() {
    auto* in = app_.engine().service<bl::DrivingInput>();
    if (!in) return;
    if (probes_.drive(*in)) return;  // the benchmark's pilot, instead of the devices
    focus_.feed_driving(*in);
    in->accelerate = in->accelerate || probes_.accelerator_held();
}

void FrontEnd::open_links() {
    for (const std::string& url : app_.engine().drain_opened()) {
        std::string why;
        if (!opener_.open(url, why)) {
            std::cerr << "brisklane: not opening '" << url << "': " << why << "\n";
            overlays_.show_toast("CANNOT OPEN THE LINK: " + why);
        }
    }
    for (const std::string& why : opener_.reap()) {
        std::cerr << "brisklane: a link did not open: " << why << "\n";
        overlays_.show_toast("CANNOT OPEN THE LINK: " + why);
    }
}

void FrontEnd::deliver() {
    ui_->deliver_clicks();
    ads_->deliver(app_.engine());
}

void FrontEnd::step(double real_dt) {
    bl::Engine& engine = app_.engine();
    deliver();
    feed_driving();
    engine.run_frame(real_dt);
    open_links();
    last_dt_ = real_dt;
    if (real_dt > 0) fps_ += (1.0 / real_dt - fps_) * 0.05;
    mixer_.set_master(settings_.master_volume);
    if (mixer_.is_open()) mixer_.update(engine, real_dt);
    else engine.audio().started.clear();
}

void FrontEnd::watch_saving() {
    if (!saving_.due(app_.engine().real_time())) return;
    if (auto line = saving_.seen(app_.prefs().problem())) {
        std::cerr << "brisklane: " << *line << "\n";
        overlays_.show_toast(std::move(*line), SavingWatcher::kNoticeSeconds);
    }
}

void FrontEnd::fill_hints() {
    // The pause menu's line on what steers names this desktop's devices; the
    // countdown's key caps, the keys bound.
    for (bl::SceneObject* o : objects_) {
        if (o->name().starts_with("DriveHint_") && o->active_in_hierarchy())
            for (const auto& [name, cap] : drive_caps_)
                if (o->name() == name)
                    if (auto* t = o->get_component<bl::Text>(); t && t->text != cap) t->text = cap;
        if (o->name() != "ControlsHint" || !o->active_in_hierarchy()) continue;
        if (auto* t = o->get_component<bl::Text>()) {
            std::string hint = controls_->steering_hint(input_.controller_connected());
            if (t->text != hint) t->text = std::move(hint);
        }
    }
}

bool FrontEnd::high_quality() const {
    if (const auto& choice = probes_.quality_choice()) return *choice;
    return app_.engine().prefs().get_int(game::keys::qualup) == 1;
}

RenderQuality FrontEnd::quality() const {
    return high_quality() ? RenderQuality::high() : RenderQuality::low();
}

void FrontEnd::render(int width, int height) {
    bl::Engine& engine = app_.engine();
    objects_ = engine.objects();
    const RenderQuality q = quality();
    renderer_->draw(objects_, engine.registry().of<bl::MeshShape>(), width, height, q, &effects_.particles(),
                    static_cast<float>(engine.real_time()));
    // The effects answer what this picture showed; they are drawn from the next one.
    if (q.particles) effects_.update(engine, renderer_->list(), static_cast<float>(last_dt_));
    else effects_.clear();

    gui_->begin_frame(width, height);
    const ImVec2 disp = ImGui::GetIO().DisplaySize;
    const float w = disp.x, h = disp.y;
    // The game's UI keeps out of the banners' strips.
    area_ = desktop::safe_area(w, h, ads_->place_banners(engine, w, h));
    const std::vector<Pointer>& all = input_.pointers();
    static const std::vector<Pointer> kNone;
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    ads_->draw(engine, fg, all, w, h);
    const bool imgui_mouse = ImGui::GetIO().WantCaptureMouse;
    const std::vector<Pointer>& game_ptrs =
        (ads_->covering() || imgui_mouse || overlays_.help()) ? kNone : all;
    cues_.update(objects_, mixer_);
    hidden_.clear();
    controls_->prepare(objects_, hidden_, focus_.driving_by_keys());
    fill_hints();
    ui_->draw(objects_, game_ptrs, w, h, area_, engine.keyboard(), hidden_);
    DrivingIntent keys = input_.intent(false);
    float keys_steer = (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
    // The wheel and the gauge belong to the HUD: under a panel's or a
    // dialog's backdrop they are neither drawn nor held.
    controls_->draw(ImGui::GetBackgroundDrawList(), ui_->modal() ? kNone : game_ptrs, *ui_,
                    input_.intent(true).tilt, keys_steer, static_cast<float>(last_dt_), !ui_->modal());
    watch_saving();
    overlays_.draw(area_, {fps_, &renderer_->stats(), high_quality()});
    gui_->end_frame();
    textures_.end_frame();
    input_.end_frame();
    // The object list points into the engine; it is not kept past the picture.
    objects_.clear();
}

}  // namespace desktop
