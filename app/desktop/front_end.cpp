#include "app/desktop/front_end.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/core/app.h"
#include "app/desktop/window.h"
#include "game/state/pref_keys.h"
#include "platform/ads/ad_network.h"
#include "platform/android/desktop_java_bridge.h"
#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/render/mesh_shape.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

namespace {
constexpr double kToastShort = 2.0, kToastLong = 3.5;  // seconds, as Android shows them

// Sounds the level has no clips for, cued by its displays and panels coming on
// screen: the countdown's beeps, the finish's fanfare, the failure's wail.
struct Cue {
    std::string_view object;
    Sound sound;
};
constexpr std::array<Cue, 6> kCues{{
    {"CountThree", Sound::beep},
    {"CountTwo", Sound::beep},
    {"CountOne", Sound::beep},
    {"CountGo", Sound::go},
    {"SuccessMenu", Sound::finish},
    {"FailedMenu", Sound::fail},
}};

bool holds(std::string_view s, const char* w) { return s.find(w) != std::string_view::npos; }
}  // namespace

std::unique_ptr<FrontEnd> FrontEnd::create(app::App& app, Window& window, Settings& settings, Config config,
                                           std::string& why) {
    auto fe = std::make_unique<FrontEnd>(Key{}, app, window, settings, config);
    fe->renderer_ = SceneRenderer::create(why);
    if (!fe->renderer_) return nullptr;
    return fe;
}

FrontEnd::FrontEnd(Key, app::App& app, Window& window, Settings& settings, Config config)
    : app_(app), window_(window), settings_(settings), config_(config) {
    gui_ = std::make_unique<Gui>(window.sdl(), window.gl_context());
    const bl::Registry& reg = app.engine().registry();
    ui_ = std::make_unique<UiView>(reg, textures_, *gui_);
    controls_ = std::make_unique<DrivingControls>(reg);
    ads_ = std::make_unique<AdView>(*gui_);
    input_.bind(settings);
    objects_.reserve(1024);
    hidden_.reserve(16);
    if (config.audio) {
        std::string why;
        if (!mixer_.open(why)) notes_.push_back("no sound: " + why);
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
    bl::Engine& engine = app_.engine();
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        closed_ = true;
        return false;
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        if (e.key.keysym.sym == SDLK_F11) {
            window_.set_fullscreen(!window_.fullscreen());
            settings_.fullscreen = window_.fullscreen();
        } else if (e.key.keysym.sym == SDLK_F1) {
            help_ = !help_;
        }
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
        !window_.fullscreen()) {
        settings_.window_width = std::max(160, e.window.data1);
        settings_.window_height = std::max(120, e.window.data2);
    }
    int ww = 0, wh = 0;
    window_.window_size(ww, wh);
    input_.handle(e, engine, ww, wh);
    return true;
}

bool FrontEnd::drawn_centre(std::string_view name, float& x, float& y) const {
    float w = 0, h = 0;
    return ui_->rect_of(name, x, y, w, h);
}

void FrontEnd::mouse_at(float x, float y, bool down) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(std::lround(x));
    e.motion.y = static_cast<int>(std::lround(y));
    handle(e);
    e = SDL_Event{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(std::lround(x));
    e.button.y = static_cast<int>(std::lround(y));
    handle(e);
}

void FrontEnd::feed_driving() {
    bl::Engine& engine = app_.engine();
    auto* in = engine.service<bl::DrivingInput>();
    if (!in) return;
    if (pilot_) {
        pilot_(*in);
        return;
    }
    const bool tilt = bl::VehicleController::accelerometer_steering;
    DrivingIntent d = input_.intent(tilt && !input_.controller_connected());
    // The on-screen pedals and buttons of the level's control panel, by their names.
    bool gas = false, brake = false, left = false, right = false;
    static constexpr std::string_view kPedals[] = {"AccelerateButton", "BrakeButton", "SteerLeftButton",
                                                   "SteerRightButton"};
    for (std::string_view n : kPedals) {
        if (!ui_->held(n)) continue;
        if (holds(n, "Accel")) gas = true;
        if (holds(n, "Brake")) brake = true;
        if (holds(n, "Left")) left = true;
        if (holds(n, "Right")) right = true;
    }
    in->accelerate = d.accelerate || gas || bench_throttle_;
    in->brake = d.brake || brake;
    in->left = d.left || left;
    in->right = d.right || right;
    in->tilt = d.tilt;
    in->wheel = controls_->wheel();
}

void FrontEnd::open_links() {
    for (const std::string& url : app_.engine().drain_opened()) {
        if (!config_.open_links) continue;
        std::string why;
        if (!opener_.open(url, why)) std::cerr << "brisklane: not opening '" << url << "': " << why << "\n";
    }
    opener_.reap();
}

void FrontEnd::play_cues() {
    std::array<bool, kCues.size()> on{};
    for (const bl::SceneObject* o : objects_) {
        const std::string& n = o->name();
        if (n.empty() || (n[0] != 'C' && n[0] != 'S' && n[0] != 'F')) continue;
        for (std::size_t i = 0; i < kCues.size(); ++i)
            if (!on[i] && n == kCues[i].object && o->active_in_hierarchy()) on[i] = true;
    }
    for (std::size_t i = 0; i < kCues.size(); ++i)
        if (on[i] && !cue_on_[i] && mixer_.is_open()) mixer_.play(kCues[i].sound, 0.8f);
    cue_on_ = on;
}

void FrontEnd::step(double real_dt) {
    bl::Engine& engine = app_.engine();
    ui_->deliver_clicks();
    ads_->deliver(engine);
    feed_driving();
    engine.run_frame(real_dt);
    open_links();
    last_dt_ = real_dt;
    if (real_dt > 0) fps_ += (1.0 / real_dt - fps_) * 0.05;
    mixer_.set_master(settings_.master_volume);
    if (mixer_.is_open()) mixer_.update(engine, real_dt);
    else engine.audio().started.clear();
}

void FrontEnd::draw_toast(float w, float h) {
    bl::Engine& engine = app_.engine();
    auto* bridge = dynamic_cast<bl::DesktopJavaBridge*>(engine.service<bl::JavaBridge>());
    if (!bridge) return;
    const auto& toast = bridge->toast();
    if (!toast) {
        toast_since_ = -1;
        return;
    }
    if (toast->serial != toast_serial_) {
        toast_serial_ = toast->serial;
        toast_since_ = engine.real_time();
        toast_text_ = toast->message;
    }
    if (toast_since_ < 0) return;
    const double shown = engine.real_time() - toast_since_;
    const double length = toast->length == 0 ? kToastShort : kToastLong;
    if (shown > length) return;
    const float s = std::min(w / 1280.0f, h / 720.0f);
    const float alpha = static_cast<float>(std::clamp((length - shown) / 0.3, 0.0, 1.0));  // fades out
    const float px = 24 * s;
    ImFont* f = gui_->font_for(px);
    ImVec2 sz = f->CalcTextSizeA(px, w * 0.7f, w * 0.7f, toast_text_.c_str());
    ImVec2 c{w / 2, h * 0.84f};
    ImVec2 a{c.x - sz.x / 2 - 24 * s, c.y - sz.y / 2 - 12 * s},
        b{c.x + sz.x / 2 + 24 * s, c.y + sz.y / 2 + 12 * s};
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(a, b, IM_COL32(30, 30, 34, static_cast<int>(220 * alpha)), (b.y - a.y) / 2);
    dl->AddText(f, px, {c.x - sz.x / 2, c.y - sz.y / 2},
                IM_COL32(255, 255, 255, static_cast<int>(255 * alpha)), toast_text_.c_str(), nullptr,
                w * 0.7f);
}

void FrontEnd::draw_help(float w, float h) {
    if (!help_) return;
    ImGui::SetNextWindowPos({w / 2, h / 2}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::SetNextWindowSize({std::min(560.0f, w * 0.9f), 0}, ImGuiCond_Always);
    if (!ImGui::Begin("Brisklane - help", &help_,
                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                          ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::End();
        return;
    }
    ImGui::TextColored({1.0f, 0.7f, 0.2f, 1}, "KEYS");
    for (int a = 0; a < action_count; ++a) {
        ImGui::Text("%-11s", action_word(static_cast<Action>(a)));
        ImGui::SameLine(170);
        ImGui::TextUnformatted(input_.keys_of(static_cast<Action>(a)).c_str());
    }
    ImGui::Text("help");
    ImGui::SameLine(170);
    ImGui::TextUnformatted("F1");
    ImGui::Text("full screen");
    ImGui::SameLine(170);
    ImGui::TextUnformatted("F11");
    ImGui::TextDisabled("Bindings live in %s of the data directory.", settings_file_name);
    ImGui::Separator();
    ImGui::TextColored({1.0f, 0.7f, 0.2f, 1}, "SETTINGS");
    ImGui::SliderFloat("master volume", &settings_.master_volume, 0.0f, 1.0f, "%.2f");
    bool fs = window_.fullscreen();
    if (ImGui::Checkbox("full screen", &fs)) {
        window_.set_fullscreen(fs);
        settings_.fullscreen = fs;
    }
    ImGui::Separator();
    const auto& st = renderer_->stats();
    ImGui::TextDisabled("controller: %s",
                        input_.controller_connected() ? input_.controller_name().c_str() : "none");
    ImGui::TextDisabled("%.0f fps, %d draws, %zu shapes (%zu culled), %zu particles, sound: %s", fps_,
                        st.draw_calls, st.instances, st.culled, st.particles, mixer_.driver().c_str());
    ImGui::TextDisabled("quality %s: the world at %dx%d", high_quality() ? "HIGH" : "LOW", st.world_width,
                        st.world_height);
    ImGui::TextDisabled("%s", window_.renderer_name().c_str());
    ImGui::End();
}

bool FrontEnd::high_quality() const {
    if (quality_choice_) return *quality_choice_;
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
    const std::vector<Pointer>& all = input_.pointers();
    static const std::vector<Pointer> kNone;
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    ads_->draw(engine, fg, all, w, h);
    const bool imgui_mouse = ImGui::GetIO().WantCaptureMouse;
    const std::vector<Pointer>& game_ptrs = (ads_->covering() || imgui_mouse) ? kNone : all;
    play_cues();
    hidden_.clear();
    controls_->prepare(objects_, hidden_);
    ui_->draw(objects_, game_ptrs, w, h, hidden_);
    DrivingIntent keys = input_.intent(false);
    float keys_steer = (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
    controls_->draw(ImGui::GetBackgroundDrawList(), game_ptrs, w, h, input_.intent(true).tilt, keys_steer,
                    static_cast<float>(last_dt_));
    draw_toast(w, h);
    draw_help(w, h);
    gui_->end_frame();
    textures_.end_frame();
    input_.end_frame();
    // The object list points into the engine; it is not kept past the picture.
    objects_.clear();
}

}  // namespace desktop
