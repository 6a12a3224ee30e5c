#include "app/desktop/front_end.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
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
#include "platform/input/keyboard.h"
#include "platform/render/mesh_shape.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

namespace {
constexpr double kToastShort = 2.0, kToastLong = 3.5;  // seconds, as Android shows them
constexpr double kSavingNotice = 8.0;                  // seconds a notice that progress cannot be saved shows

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
    : app_(app), window_(window), settings_(settings), config_(config), opener_(config.opener) {
    gui_ = std::make_unique<Gui>(window.sdl(), window.gl_context());
    const bl::Registry& reg = app.engine().registry();
    ui_ = std::make_unique<UiView>(reg, textures_, *gui_);
    controls_ = std::make_unique<DrivingControls>(reg);
    ads_ = std::make_unique<AdView>(*gui_);
    input_.bind(settings);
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

namespace {
constexpr double kKeysHideAfter = 2.0;  // seconds of driving by keys before the on-screen buttons go
constexpr float kPointerTravel = 24;    // window units the mouse moves before it counts as the driver
}  // namespace

void FrontEnd::set_help(bool on) {
    if (on == help_) return;
    help_ = on;
    bl::Engine& engine = app_.engine();
    if (on) {
        // A race stops while the player reads; it goes on when the help closes.
        if (controls_->in_level() && engine.time_scale() > 0) {
            paused_scale_ = engine.time_scale();
            engine.set_time_scale(0);
            help_paused_ = true;
        }
    } else if (help_paused_) {
        if (engine.time_scale() == 0) engine.set_time_scale(paused_scale_);
        help_paused_ = false;
    }
}

bool FrontEnd::menu_keys() const { return ui_->modal() || !controls_->in_level(); }

void FrontEnd::pointer_activity() {
    keys_driving_ = false;
    mouse_travel_ = 0;
}

void FrontEnd::driving_activity() {
    if (keys_driving_) return;
    keys_driving_ = true;
    keys_since_ = app_.engine().real_time();
}

bool FrontEnd::driving_by_keys() const {
    return keys_driving_ && app_.engine().real_time() - keys_since_ >= kKeysHideAfter;
}

bool FrontEnd::take_key(int sdl_key, bool shift, bool repeat) {
    const std::vector<int> codes = input_.game_codes(sdl_key);
    auto is = [&](int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    const bool escape = is(bl::key::Escape);
    if (help_) {
        if (escape && !repeat) set_help(false);
        return true;  // the help is a dialog: nothing under it hears the keys
    }
    if (ads_->covering()) {
        if (escape && !repeat) ads_->close_by_key();
        return true;  // the game is suspended behind the advertisement
    }
    // Enter presses the focused button first; without a focus it is the
    // screen's default button (the one whose shortcut is Return).
    const bool enter = sdl_key == SDLK_RETURN || sdl_key == SDLK_KP_ENTER;
    if (enter && !repeat && menu_keys() && ui_->press_focus()) return true;
    if (!repeat)
        for (int code : codes)
            if (ui_->press_key(code)) return true;
    if (!menu_keys()) return false;
    switch (sdl_key) {
        case SDLK_TAB: ui_->cycle_focus(!shift); return true;
        case SDLK_UP: ui_->move_focus(0, -1); return true;
        case SDLK_DOWN: ui_->move_focus(0, 1); return true;
        case SDLK_LEFT: ui_->move_focus(-1, 0); return true;
        case SDLK_RIGHT: ui_->move_focus(1, 0); return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!repeat) ui_->cycle_focus(true);  // nothing to press yet: show where the focus starts
            return true;
        default: break;
    }
    // Under a panel or a dialog the keys stay with it: Escape must not reach
    // the showroom's quit question under the settings, say.
    return ui_->modal();
}

bool FrontEnd::take_pad_button(int button) {
    const bool back = button == SDL_CONTROLLER_BUTTON_B;
    const bool pause = button == SDL_CONTROLLER_BUTTON_START || button == SDL_CONTROLLER_BUTTON_BACK;
    if (help_) {
        if (back || pause) set_help(false);
        return true;
    }
    if (ads_->covering()) {
        if (back || pause) ads_->close_by_key();
        return true;
    }
    if (pause && ui_->press_key(bl::key::Escape)) return true;
    if (!menu_keys()) return false;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: ui_->move_focus(0, -1); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: ui_->move_focus(0, 1); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: ui_->move_focus(-1, 0); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: ui_->move_focus(1, 0); return true;
        case SDL_CONTROLLER_BUTTON_A:
            if (!ui_->press_focus() && !ui_->press_key(bl::key::Return)) ui_->cycle_focus(true);
            return true;
        case SDL_CONTROLLER_BUTTON_B: ui_->press_key(bl::key::Escape); return true;
        default: break;
    }
    return ui_->modal();
}

bool FrontEnd::handle(const SDL_Event& e) {
    gui_->handle(e);
    bl::Engine& engine = app_.engine();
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
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int k = e.key.keysym.sym;
            auto swallowed = std::find(swallowed_keys_.begin(), swallowed_keys_.end(), k);
            if (e.type == SDL_KEYUP) {
                if (swallowed != swallowed_keys_.end()) {
                    swallowed_keys_.erase(swallowed);
                    return true;
                }
                break;
            }
            const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            if (swallowed != swallowed_keys_.end()) {
                if (e.key.repeat) {
                    take_key(k, shift, true);  // a held arrow goes on moving the focus
                    return true;
                }
                swallowed_keys_.erase(swallowed);  // a fresh press: the release went astray
            }
            if (!e.key.repeat && (k == SDLK_F11 || k == SDLK_F1)) {
                if (k == SDLK_F11) {
                    window_.set_fullscreen(!window_.fullscreen());
                    settings_.fullscreen = window_.fullscreen();
                } else {
                    set_help(!help_);
                }
                swallowed_keys_.push_back(k);
                return true;
            }
            if (e.key.repeat) break;
            if (take_key(k, shift, false)) {
                swallowed_keys_.push_back(k);
                return true;
            }
            if (controls_->in_level() && input_.drives(k)) driving_activity();
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int b = e.cbutton.button;
            const std::uint32_t bit = b >= 0 && b < 32 ? 1u << b : 0u;
            if (e.type == SDL_CONTROLLERBUTTONUP) {
                if (swallowed_pad_ & bit) {
                    swallowed_pad_ &= ~bit;
                    return true;
                }
                break;
            }
            if (take_pad_button(b)) {
                swallowed_pad_ |= bit;
                return true;
            }
            if (controls_->in_level()) driving_activity();
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (controls_->in_level() && std::abs(e.caxis.value) > 8000) driving_activity();
            break;
        case SDL_WINDOWEVENT:
            // Keys let go while the window was away come back as fresh presses.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                swallowed_keys_.clear();
                swallowed_pad_ = 0;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
            pointer_activity();
            ui_->clear_focus();
            break;
        case SDL_MOUSEMOTION: {
            const float x = static_cast<float>(e.motion.x), y = static_cast<float>(e.motion.y);
            if (mouse_x_ >= 0) mouse_travel_ += std::fabs(x - mouse_x_) + std::fabs(y - mouse_y_);
            mouse_x_ = x;
            mouse_y_ = y;
            if (mouse_travel_ > kPointerTravel) pointer_activity();
            break;
        }
        default: break;
    }
    int ww = 0, wh = 0;
    window_.window_size(ww, wh);
    input_.handle(e, engine, ww, wh);
    return true;
}

bool FrontEnd::drawn_centre(std::string_view name, float& x, float& y) const {
    Box b;
    if (!ui_->rect_of(name, b)) return false;
    x = b.cx();
    y = b.cy();
    return true;
}

std::vector<DrawnRect> FrontEnd::pressable() const {
    std::vector<DrawnRect> out;
    Box b;
    if (ads_->covering()) {
        if (ads_->close_rect(b)) out.push_back({"AdCloseButton", b});
        return out;
    }
    if (help_) {
        out.push_back({"HelpWindow", help_box_});
        return out;
    }
    ui_->pressable(out);
    if (controls_->wheel_rect(b)) out.push_back({"SteeringWheel", b});
    return out;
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
    // Only the tilt scheme reads the mouse's position: elsewhere a pointer
    // resting over the window steers nothing.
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

void FrontEnd::show_toast(std::string text, double seconds) {
    toast_text_ = std::move(text);
    toast_since_ = app_.engine().real_time();
    toast_length_ = seconds;
    toast_from_bridge_ = false;
}

void FrontEnd::open_links() {
    for (const std::string& url : app_.engine().drain_opened()) {
        std::string why;
        if (!opener_.open(url, why)) {
            std::cerr << "brisklane: not opening '" << url << "': " << why << "\n";
            show_toast("CANNOT OPEN THE LINK: " + why);
        }
    }
    for (const std::string& why : opener_.reap()) {
        std::cerr << "brisklane: a link did not open: " << why << "\n";
        show_toast("CANNOT OPEN THE LINK: " + why);
    }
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
    // A mutex and a string copy: once a second is often enough.
    const double now = app_.engine().real_time();
    if (now - saving_checked_ < 1.0) return;
    saving_checked_ = now;
    std::string problem = app_.prefs().problem();
    if (problem == saving_problem_) return;
    saving_problem_ = std::move(problem);
    if (saving_problem_.empty()) return;
    std::string line = saving_problem_;
    line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    std::cerr << "brisklane: " << line << "\n";
    show_toast(line, kSavingNotice);
}

std::string FrontEnd::toast_shown() const { return toast_drawn_ ? toast_text_ : std::string(); }

void FrontEnd::draw_toast(float w, float h) {
    toast_drawn_ = false;
    bl::Engine& engine = app_.engine();
    auto* bridge = dynamic_cast<bl::DesktopJavaBridge*>(engine.service<bl::JavaBridge>());
    if (bridge) {
        const auto& toast = bridge->toast();
        if (toast && toast->serial != toast_serial_) {
            toast_serial_ = toast->serial;
            toast_since_ = engine.real_time();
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
    const double shown = engine.real_time() - toast_since_;
    if (shown > toast_length_) return;
    const float s = ui_scale(area_);
    const float alpha = static_cast<float>(std::clamp((toast_length_ - shown) / 0.3, 0.0, 1.0));  // fades out
    const float px = 24 * s;
    const float wrap = area_.width() * 0.7f;
    ImFont* f = gui_->font_for(px);
    ImVec2 sz = f->CalcTextSizeA(px, wrap, wrap, toast_text_.c_str());
    const float bw = sz.x + 48 * s, bh = sz.y + 24 * s;
    // Where nothing of the game's UI is: low in the safe area if that is
    // free, else high, else the middle; failing that, where no button is.
    std::vector<DrawnRect> buttons;
    ui_->pressable(buttons);
    std::vector<Box> drawn;
    ui_->occupied(drawn);
    constexpr float kRows[] = {0.84f, 0.16f, 0.5f, 0.3f, 0.7f};
    auto row = [&](float at) { return Box::centred(area_.cx(), area_.y0 + area_.height() * at, bw, bh); };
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
    (void)w;
    (void)h;
}
void FrontEnd::draw_help(float w, float h) {
    if (!help_) return;
    (void)w;
    (void)h;
    // Inside the safe area, like the game's own dialogs: a banner never hides its foot.
    ImGui::SetNextWindowPos({area_.cx(), area_.cy()}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::SetNextWindowSizeConstraints({std::min(560.0f, area_.width() * 0.9f), 0},
                                        {std::min(640.0f, area_.width() * 0.95f), area_.height() * 0.94f});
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
    ImGui::TextUnformatted(controls_->steering_hint(input_.controller_connected()).c_str());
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
    const auto& st = renderer_->stats();
    if (input_.controller_connected())
        ImGui::TextDisabled("controller: %s", input_.controller_name().c_str());
    ImGui::TextDisabled("%.0f fps, %d draws, %zu shapes (%zu culled), %zu particles, sound: %s", fps_,
                        st.draw_calls, st.instances, st.culled, st.particles, mixer_.driver().c_str());
    ImGui::TextDisabled("quality %s: the world at %dx%d", high_quality() ? "HIGH" : "LOW", st.world_width,
                        st.world_height);
    ImGui::TextDisabled("%s", window_.renderer_name().c_str());
    ImGui::End();
    if (!open) set_help(false);
}

void FrontEnd::fill_hints() {
    // The pause menu's line on what steers names this desktop's devices.
    for (bl::SceneObject* o : objects_) {
        if (o->name() != "ControlsHint" || !o->active_in_hierarchy()) continue;
        if (auto* t = o->get_component<bl::Text>()) {
            std::string hint = controls_->steering_hint(input_.controller_connected());
            if (t->text != hint) t->text = std::move(hint);
        }
    }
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
    // The game's UI keeps out of the banners' strips.
    area_ = desktop::safe_area(w, h, ads_->place_banners(engine, w, h));
    const std::vector<Pointer>& all = input_.pointers();
    static const std::vector<Pointer> kNone;
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    ads_->draw(engine, fg, all, w, h);
    const bool imgui_mouse = ImGui::GetIO().WantCaptureMouse;
    const std::vector<Pointer>& game_ptrs = (ads_->covering() || imgui_mouse || help_) ? kNone : all;
    play_cues();
    hidden_.clear();
    controls_->prepare(objects_, hidden_, driving_by_keys());
    fill_hints();
    ui_->draw(objects_, game_ptrs, w, h, area_, engine.keyboard(), hidden_);
    DrivingIntent keys = input_.intent(false);
    float keys_steer = (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
    // The wheel and the gauge belong to the HUD: under a panel's or a
    // dialog's backdrop they are neither drawn nor held.
    controls_->draw(ImGui::GetBackgroundDrawList(), ui_->modal() ? kNone : game_ptrs, *ui_,
                    input_.intent(true).tilt, keys_steer, static_cast<float>(last_dt_), !ui_->modal());
    watch_saving();
    draw_toast(w, h);
    draw_help(w, h);
    gui_->end_frame();
    textures_.end_frame();
    input_.end_frame();
    // The object list points into the engine; it is not kept past the picture.
    objects_.clear();
}

}  // namespace desktop
